#pragma once
#include "analysis/validation.h"
#include "analysis/image_reader.h"
#include "analysis/load_result.h"
#include "analysis/name_pool.h"
#include "platform/large_block.h"

namespace brasq {

// Walks VB header → project information → external table → declare records and
// replaces `declares` with one entry per declared function, in table order, its
// names held by `names` until its next walk. A declare made by ordinal is
// listed with its function spelled "#N"; one without an ordinal, or whose
// ordinal or library name cannot be read, is passed over. An external count outside what a
// 16-bit counter can walk, an invalid offset or a table cut off by the end of
// the file throws ImageReadError with its reason. Only reads the file and
// leaves it open.
void ReadDeclareTable(ImageReader& file, const ImageInfo& info, BlockVector<Declare>& declares, NamePool& names);

}  // namespace brasq

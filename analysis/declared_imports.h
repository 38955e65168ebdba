#pragma once
#include "analysis/api_entry.h"
#include "analysis/check_vb_image.h"
#include "analysis/image_file.h"
#include "analysis/name_pool.h"

namespace brasq {

// Walks VB header → project information → external table → declare records and
// replaces `list` with one entry per declared function, in table order. An
// external count outside what a 16-bit counter can walk, an invalid offset or a
// table cut off by the end of the file throws ImageReadError with its reason.
// Only reads the file and leaves it open.
void ReadDeclaredImports(ImageFile& file, const ImageInfo& info, APIEntries& list);
// The same with a pool of names kept from walk to walk, as a batch does.
void ReadDeclaredImports(ImageFile& file, const ImageInfo& info, APIEntries& list, NamePool& names);

}  // namespace brasq

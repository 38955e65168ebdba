#pragma once
#include "platform/file_query.h"
#include "platform/path_text.h"

namespace brasq {

// True when `path` names an existing file that is not a directory.
bool IsFile(const FileQuery& files, const PathText& path);

}  // namespace brasq

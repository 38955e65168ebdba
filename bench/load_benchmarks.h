#pragma once
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace brasq::bench {

inline constexpr std::string_view kManyDeclaresName = "load/32768_declares";
inline constexpr std::string_view kBatchFloorName = "batch/floor_open_read_close";
inline constexpr std::string_view kBatchLoadName = "batch/load_api_list";

// Registers the measurements over the images already written; the paths must
// outlive the run.
void RegisterLoadBenchmarks(const PathText& manyDeclares, const std::vector<PathText>& batch);

}  // namespace brasq::bench

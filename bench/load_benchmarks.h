#pragma once
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace brasq::bench {

// One load of the small sample program: what the Python module's load() adds to is measured against it.
inline constexpr std::string_view kSampleName = "load/sample";
inline constexpr std::string_view kManyDeclaresName = "load/32768_declares";
inline constexpr std::string_view kBatchFloorName = "batch/floor_open_read_close";
inline constexpr std::string_view kBatchLoadName = "batch/load";
// The system calls the load makes per small file, and nothing else: what the
// load would cost if its own code took no time.
inline constexpr std::string_view kBatchCallsName = "batch/load_system_calls_only";
inline constexpr std::string_view kRealisticFloorName = "realistic/floor_open_read_close";
inline constexpr std::string_view kRealisticLoadName = "realistic/load";
// The same loads split between two threads, a loader each: what two cores of
// this machine give loads with nothing to hand over.
inline constexpr std::string_view kRealisticTwoThreadsName = "realistic/load_on_two_threads";

// Registers the measurements over the images already written; the paths must
// outlive the run.
void RegisterLoadBenchmarks(const PathText& sample, const PathText& manyDeclares, const std::vector<PathText>& batch,
                            const std::vector<PathText>& realistic);

}  // namespace brasq::bench

#pragma once
// The command line's whole run loop over the realistic batch, with one worker
// and with two: what --jobs gains on this machine.
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace brasq::bench {

inline constexpr std::string_view kCliJobs1Name = "cli/realistic_jobs_1";
inline constexpr std::string_view kCliJobs2Name = "cli/realistic_jobs_2";

// The paths must outlive the run.
void RegisterCliBenchmarks(const std::vector<PathText>& realistic);

}  // namespace brasq::bench

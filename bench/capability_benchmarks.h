#pragma once
// What matching capability rules adds to the loads, matched after each load
// as a run does: over the realistic batch (beside realistic/load) with the
// built-in rules and with 1,000 generated rules more; and over a batch
// declaring Windows functions, many of them ones the rules name, loaded bare
// and matched the same two ways; and the realistic batch's matching alone.
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace brasq::bench {

inline constexpr std::string_view kCapabilityRealisticName = "capabilities/realistic_load_and_match";
inline constexpr std::string_view kCapabilityRealisticMoreName =
    "capabilities/realistic_load_and_match_1000_more_rules";
// The matching of the realistic batch's declares alone, loaded before: what
// the runs above add to the loads, without the time other work takes from it.
inline constexpr std::string_view kCapabilityMatchAloneName = "capabilities/realistic_match_alone";
inline constexpr std::string_view kCapabilityApiLoadName = "capabilities/windows_api_load";
inline constexpr std::string_view kCapabilityApiName = "capabilities/windows_api_load_and_match";
inline constexpr std::string_view kCapabilityApiMoreName = "capabilities/windows_api_load_and_match_1000_more_rules";

// The paths must outlive the run.
void RegisterCapabilityBenchmarks(const std::vector<PathText>& realistic, const std::vector<PathText>& windowsApi);

}  // namespace brasq::bench

#include "bench/ratio_reporter.h"

#include <iomanip>
#include <ostream>

#include "bench/load_benchmarks.h"

namespace brasq::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const std::string& name = run.run_name.function_name;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && !fromMedian_[name];
    if (median || single) {
      realTimes_[name] = run.GetAdjustedRealTime();
      fromMedian_[name] = median;
    }
  }
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  const auto floor = realTimes_.find(std::string(kBatchFloorName));
  const auto batch = realTimes_.find(std::string(kBatchLoadName));
  if (floor == realTimes_.end() || batch == realTimes_.end() || floor->second <= 0) {
    GetOutputStream() << "batch/floor ratio: not measured (both batch benchmarks must run)\n";
    return;
  }
  GetOutputStream() << "batch/floor ratio: " << std::fixed << std::setprecision(2) << batch->second / floor->second
                    << std::endl;
}

}  // namespace brasq::bench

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

void RatioReporter::PrintRatio(const char* label, std::string_view numerator, std::string_view denominator) {
  const auto top = realTimes_.find(std::string(numerator));
  const auto bottom = realTimes_.find(std::string(denominator));
  std::ostream& out = GetOutputStream();
  if (top == realTimes_.end() || bottom == realTimes_.end() || bottom->second <= 0) {
    out << label << " ratio: not measured (" << numerator << " and " << denominator << " must both run)\n";
    return;
  }
  out << label << " ratio: " << std::fixed << std::setprecision(2) << top->second / bottom->second << std::endl;
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  PrintRatio("batch/floor", kBatchLoadName, kBatchFloorName);
  PrintRatio("batch/system-calls", kBatchLoadName, kBatchCallsName);
}

}  // namespace brasq::bench

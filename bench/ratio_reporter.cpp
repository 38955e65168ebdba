#include "bench/ratio_reporter.h"

#include <iomanip>
#include <ostream>

#include "bench/cli_benchmarks.h"
#include "bench/load_benchmarks.h"

namespace brasq::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) continue;
    Measured& measured = measured_[run.run_name.function_name];
    if (median || !measured.isMedian) measured = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
  }
}

void RatioReporter::PrintRatio(const char* label, std::string_view numerator, std::string_view denominator) {
  const auto top = measured_.find(numerator);
  const auto bottom = measured_.find(denominator);
  std::ostream& out = GetOutputStream();
  if (top == measured_.end() || bottom == measured_.end() || bottom->second.realTime <= 0 ||
      bottom->second.cpuTime <= 0) {
    out << label << " ratio: not measured (" << numerator << " and " << denominator << " must both run)\n";
    return;
  }
  out << label << " ratio: " << std::fixed << std::setprecision(2) << top->second.realTime / bottom->second.realTime
      << " (real time; " << top->second.cpuTime / bottom->second.cpuTime << " by CPU time)" << std::endl;
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  PrintRatio("batch/floor", kBatchLoadName, kBatchFloorName);
  PrintRatio("batch/system-calls", kBatchLoadName, kBatchCallsName);
  PrintRatio("realistic/floor", kRealisticLoadName, kRealisticFloorName);
  // Above 1 when two workers are faster: the time of one over the time of two.
  PrintRatio("cli --jobs 2 speed-up", kCliJobs1Name, kCliJobs2Name);
}

}  // namespace brasq::bench

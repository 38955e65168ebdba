#pragma once
// The console report, followed by how much slower the batch load is than its
// floor (the line "batch/floor ratio: X") and than the system calls it makes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>

namespace brasq::bench {

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  void PrintRatio(const char* label, std::string_view numerator, std::string_view denominator);

  // Real time per pass by benchmark name: the median of the repetitions where
  // there are several, else the one run.
  std::map<std::string, double> realTimes_;
  std::map<std::string, bool> fromMedian_;
};

}  // namespace brasq::bench

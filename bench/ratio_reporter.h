#pragma once
// The console report, followed by how much slower the batch load is than its
// floor (the line "batch/floor ratio: X") and than the system calls it makes.
#include <benchmark/benchmark.h>

#include <functional>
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
  void PrintDifference(const char* label, std::string_view larger, std::string_view smaller);
  bool BothMeasured(std::string_view first, std::string_view second);

  // Time per pass: the median of the repetitions where there are several, else
  // the one run. CPU time (the process's, system calls included) moves less
  // than real time when other work shares the machine.
  struct Measured {
    double realTime = 0;
    double cpuTime = 0;
    bool isMedian = false;
  };
  std::map<std::string, Measured, std::less<>> measured_;
};

}  // namespace brasq::bench

#pragma once
// The console report, followed by how much slower the batch load is than its
// floor (the line "batch/floor ratio: X") and than the system calls it makes,
// and the command line's figures (--hashes against the run without it and a
// read of every byte through the digests), each with its aim and whether it
// is met.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brasq::bench {

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  // A figure's aim, by real time: at most `bound`, or at least it.
  struct Aim {
    double bound = 0;
    bool atMost = true;
  };

  // The ratio of two measurements by real time, when both ran.
  std::optional<double> Ratio(std::string_view numerator, std::string_view denominator);
  // Prints the ratio of two measurements, and gives it (by real time) when both ran.
  std::optional<double> PrintRatio(const char* label, std::string_view numerator, std::string_view denominator,
                                   std::optional<Aim> aim = std::nullopt);
  // The same with the sum of two measurements below the line.
  std::optional<double> PrintRatioToSum(const char* label, std::string_view numerator, std::string_view first,
                                        std::string_view second, std::optional<Aim> aim = std::nullopt);
  void PrintDifference(const char* label, std::string_view larger, std::string_view smaller,
                       std::optional<Aim> aim = std::nullopt);
  // Ends a figure's line: whether it meets its aim, or by how much it misses it.
  void EndLine(double value, std::optional<Aim> aim);
  static bool Misses(double value, Aim aim) { return aim.atMost ? value > aim.bound : value < aim.bound; }
  bool BothMeasured(std::string_view first, std::string_view second);

  // Time per pass: the fastest of the repetitions. On a shared host other work
  // only ever slows a pass, so the fastest is the one least disturbed, and
  // ratios of fastest passes move far less from run to run than of medians.
  struct Measured {
    double realTime = 0;
    double cpuTime = 0;
  };
  // Prints the ratio of two times, with its aim, and gives it by real time.
  double PrintMeasuredRatio(const char* label, const Measured& top, const Measured& bottom, std::optional<Aim> aim);
  std::map<std::string, Measured, std::less<>> measured_;
};

}  // namespace brasq::bench

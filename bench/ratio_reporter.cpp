/*
 * Prints each run as the console reporter does and keeps each benchmark's least real and CPU times
 * over its repetitions. After all runs it prints real-time ratios and differences between named
 * benchmarks, each against an optional aim. ReportRuns must have seen the runs before Finalize
 * reads measured_. A benchmark missing from it, as when a filter left it out, prints a
 * not-measured line instead of a number. When an aim is missed, Finalize adds an "in the way" line
 * that splits the excess using the parts measured alone.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdlib>

#include <iomanip>
#include <ostream>

#include "bench/capability_benchmarks.h"
#include "bench/cli_benchmarks.h"
#include "bench/load_benchmarks.h"

namespace brasq::bench {

// Repetitions share a function name, so the map ends with the minimum of each time: passes of
// 12.0, 11.5 and 11.8 ms keep 11.5. The real and CPU minima are kept apart and may come from
// different passes.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Aggregates such as the mean and the standard deviation are skipped, so a deviation is never
    // taken for a time; failed runs are skipped too.
    if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
    const Measured pass{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    const auto [measured, added] = measured_.try_emplace(run.run_name.function_name, pass);
    if (!added) {
      measured->second.realTime = std::min(measured->second.realTime, pass.realTime);
      measured->second.cpuTime = std::min(measured->second.cpuTime, pass.cpuTime);
    }
  }
}

// Requires positive times on both sides, so no ratio printed after this check divides by zero.
bool RatioReporter::BothMeasured(std::string_view first, std::string_view second) {
  const auto a = measured_.find(first);
  const auto b = measured_.find(second);
  return a != measured_.end() && b != measured_.end() && a->second.realTime > 0 && b->second.realTime > 0 &&
         a->second.cpuTime > 0 && b->second.cpuTime > 0;
}

void RatioReporter::EndLine(double value, std::optional<Aim> aim) {
  std::ostream& out = GetOutputStream();
  if (aim) {
    out << "; aim " << (aim->atMost ? "at most " : "at least ") << aim->bound;
    // The shortfall follows the aim's direction: at most 1.15 with 1.22 prints missed by 0.07, and
    // at least 1.8 with 1.50 prints missed by 0.30. The two decimals come from the stream's
    // earlier settings.
    if (Misses(value, *aim)) {
      out << ": missed by " << (aim->atMost ? value - aim->bound : aim->bound - value);
    } else {
      out << ": met";
    }
  }
  out << std::endl;
}

// Not printed; used for the "in the way" lines, and empty unless both benchmarks were measured.
std::optional<double> RatioReporter::Ratio(std::string_view numerator, std::string_view denominator) {
  if (!BothMeasured(numerator, denominator)) return std::nullopt;
  return measured_.find(numerator)->second.realTime / measured_.find(denominator)->second.realTime;
}

std::optional<double> RatioReporter::PrintRatio(const char* label, std::string_view numerator,
                                                std::string_view denominator, std::optional<Aim> aim) {
  std::ostream& out = GetOutputStream();
  if (!BothMeasured(numerator, denominator)) {
    out << label << " ratio: not measured (" << numerator << " and " << denominator << " must both run)\n";
    return std::nullopt;
  }
  return PrintMeasuredRatio(label, measured_.find(numerator)->second, measured_.find(denominator)->second, aim);
}

// The denominator adds the two benchmarks' real and CPU times: a 120 ms run over 100 ms plus 25 ms
// gives 0.96.
std::optional<double> RatioReporter::PrintRatioToSum(const char* label, std::string_view numerator,
                                                     std::string_view first, std::string_view second,
                                                     std::optional<Aim> aim) {
  if (!BothMeasured(numerator, first) || !BothMeasured(numerator, second)) {
    GetOutputStream() << label << " ratio: not measured (" << numerator << ", " << first << " and " << second
                      << " must all run)\n";
    return std::nullopt;
  }
  const Measured& a = measured_.find(first)->second;
  const Measured& b = measured_.find(second)->second;
  return PrintMeasuredRatio(label, measured_.find(numerator)->second, {a.realTime + b.realTime, a.cpuTime + b.cpuTime},
                            aim);
}

// std::fixed and two decimals stay set on the stream, so every later number Finalize prints, the
// load average included, also shows two decimals.
double RatioReporter::PrintMeasuredRatio(const char* label, const Measured& top, const Measured& bottom,
                                         std::optional<Aim> aim) {
  const double ratio = top.realTime / bottom.realTime;
  GetOutputStream() << label << " ratio: " << std::fixed << std::setprecision(2) << ratio << " (real time; "
                    << top.cpuTime / bottom.cpuTime << " by CPU time)";
  EndLine(ratio, aim);
  return ratio;
}

void RatioReporter::PrintDifference(const char* label, std::string_view larger, std::string_view smaller,
                                    std::optional<Aim> aim) {
  std::ostream& out = GetOutputStream();
  if (!BothMeasured(larger, smaller)) {
    out << label << ": not measured (" << larger << " and " << smaller << " must both run)\n";
    return;
  }
  const Measured& a = measured_.find(larger)->second;
  const Measured& b = measured_.find(smaller)->second;
  // Benchmark times are in the unit the benchmark reports: milliseconds here.
  out << label << ": " << std::fixed << std::setprecision(2) << a.realTime - b.realTime << " ms (real time; "
      << a.cpuTime - b.cpuTime << " ms by CPU time)";
  // The aim for a difference is in milliseconds, like the difference itself.
  EndLine(a.realTime - b.realTime, aim);
}

// The base's Finalize comes first, so the table precedes these lines; each line depends only on
// measured_.
void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::ostream& out = GetOutputStream();
  // The load over the floor: how much more than open, read and close a load takes; these carry no
  // aim.
  PrintRatio("batch/floor", kBatchLoadName, kBatchFloorName);
  PrintRatio("batch/system-calls", kBatchLoadName, kBatchCallsName);
  PrintRatio("realistic/floor", kRealisticLoadName, kRealisticFloorName);

  // The whole command line may take at most 15% more than the bare loads.
  constexpr Aim kOneWorkerAim{1.15, true};
  const auto oneWorker = PrintRatio("cli --jobs 1/bare loads", kCliJobs1Name, kRealisticLoadName, kOneWorkerAim);
  // What of that the declare hash alone takes, which jsonl must write.
  const auto hashes = PrintRatio("declare hashes alone/bare loads", kDeclareHashName, kRealisticLoadName);
  // For example, a ratio of 1.25 with hashes at 0.08 leaves 1.15 - 1 - 0.08 = 0.07 of the aim,
  // while the rest of the run takes 1.25 - 1 - 0.08 = 0.17.
  if (oneWorker && hashes && Misses(*oneWorker, kOneWorkerAim)) {
    out << "  in the way: the declare hashes alone take " << *hashes << " of the bare loads' time, leaving "
        << kOneWorkerAim.bound - 1 - *hashes << " of the aim to the rest of the run, which takes "
        << *oneWorker - 1 - *hashes << '\n';
  }

  // Above 1 when two workers are faster: the time of one over the time of two.
  // Two workers can only gain when two cores are free: the load average says.
  double load[1] = {0};
  // getloadavg returns how many samples it filled, and the line is printed only when the one asked
  // for came back.
  if (::getloadavg(load, 1) == 1) out << "load average: " << load[0] << '\n';
  constexpr Aim kTwoWorkersAim{1.8, false};
  // One worker's time over two workers' time, aiming for at least 1.8.
  const auto twoWorkers = PrintRatio("cli --jobs 2 speed-up", kCliJobs1Name, kCliJobs2Name, kTwoWorkersAim);
  // What this machine's two cores give the loads alone: a ceiling for the above.
  const auto twoThreads =
      PrintRatio("bare loads on two threads speed-up", kRealisticLoadName, kRealisticTwoThreadsName);
  if (twoWorkers && twoThreads && Misses(*twoWorkers, kTwoWorkersAim)) {
    out << "  in the way: on this machine's two cores the bare loads themselves gain " << *twoThreads
        << ", with nothing to hand over\n";
  }

  // At most 10 ms between writing 32,768 declares as jsonl and writing none.
  PrintDifference("cli 32,768 declares jsonl over no declares", kCliManyDeclaresName, kCliNoDeclaresName,
                  Aim{10, true});

  // What --capabilities costs a whole run, reading and compiling 1,000 rule files included.
  constexpr Aim kCliCapabilitiesAim{1.05, true};
  const auto cliCapabilities =
      PrintRatio("cli --jobs 1 --capabilities/cli --jobs 1", kCliCapabilitiesName, kCliJobs1Name, kCliCapabilitiesAim);
  // The real-time share of the matching alone in a run without capabilities, printed only inside
  // the in-the-way line.
  const auto matchingShare = Ratio(kCapabilityMatchAloneName, kCliJobs1Name);
  if (cliCapabilities && matchingShare && Misses(*cliCapabilities, kCliCapabilitiesAim)) {
    out << "  in the way: the matching alone takes " << *matchingShare << " of the run without it; the rest, "
        << *cliCapabilities - 1 - *matchingShare << ", is the records' capabilities and the runs' difference\n";
  }
  constexpr Aim kCliMoreRulesAim{1.10, true};
  const auto cliMoreRules = PrintRatio("cli --jobs 1 --capabilities with 1,000 more rules/cli --jobs 1",
                                       kCliMoreRulesName, kCliJobs1Name, kCliMoreRulesAim);
  const auto readingShare = Ratio(kReadRuleFilesName, kCliJobs1Name);
  if (cliMoreRules && readingShare && Misses(*cliMoreRules, kCliMoreRulesAim)) {
    out << "  in the way: reading the 1,000 rule files and compiling them alone takes " << *readingShare
        << " of the run without them, before its first load, whatever the number of files it loads\n";
  }
  // The same rules from one compiled rule file (--compile-rules), which a run
  // reads without parsing YAML.
  const auto cliMoreCompiled = PrintRatio("cli --jobs 1 --capabilities with 1,000 more compiled rules/cli --jobs 1",
                                          kCliMoreCompiledRulesName, kCliJobs1Name, kCliMoreRulesAim);
  const auto compiledShare = Ratio(kReadCompiledRulesName, kCliJobs1Name);
  if (cliMoreCompiled && compiledShare && Misses(*cliMoreCompiled, kCliMoreRulesAim)) {
    out << "  in the way: reading the compiled file of the 1,000 rules and compiling them alone takes "
        << *compiledShare << " of the run without them\n";
  }
  // Against the run with the built-in rules alone: what reading and matching
  // the 1,000 rules add to a run that matches rules anyway.
  PrintRatio("cli --jobs 1 --capabilities with 1,000 more rules/cli --jobs 1 --capabilities", kCliMoreRulesName,
             kCliCapabilitiesName);
  // This one carries the 1.10 aim; the rule-files comparison above carries none.
  PrintRatio("cli --jobs 1 --capabilities with 1,000 more compiled rules/cli --jobs 1 --capabilities",
             kCliMoreCompiledRulesName, kCliCapabilitiesName, kCliMoreRulesAim);
  PrintRatio("read 1,000 rule files/read their compiled file", kReadRuleFilesName, kReadCompiledRulesName);

  // --hashes reads every byte of each file once, the blocks its load read
  // reused: it may cost the run without it and one read of every byte through
  // the digests, no more.
  constexpr Aim kCliHashesAim{1.0, true};
  const auto cliHashes = PrintRatioToSum("cli --jobs 1 --hashes/(cli --jobs 1 + read and hash every byte)",
                                         kCliHashesName, kCliJobs1Name, kReadAndHashName, kCliHashesAim);
  const auto readAndHashShare = Ratio(kReadAndHashName, kCliJobs1Name);
  // cliHashes times (1 + share) equals the hashes run over the plain run, so subtracting 1 gives
  // the extra: 1.04 times 1.25 minus 1 gives 0.30.
  if (cliHashes && readAndHashShare && Misses(*cliHashes, kCliHashesAim)) {
    out << "  in the way: reading and hashing every byte alone takes " << *readAndHashShare
        << " of the run without --hashes; the run with it takes " << *cliHashes * (1 + *readAndHashShare) - 1
        << " more than that run\n";
  }

  // Capabilities are matched after each load: what that adds to the loads of
  // the same images, measured in this run.
  constexpr Aim kCapabilitiesAim{1.05, true};
  // Loads with matching over the same realistic loads, aiming for at most 5% more.
  const auto capabilities =
      PrintRatio("capabilities/bare loads", kCapabilityRealisticName, kRealisticLoadName, kCapabilitiesAim);
  // What of that the matching alone takes.
  const auto matching = PrintRatio("capability matching alone/bare loads", kCapabilityMatchAloneName, kRealisticLoadName);
  if (capabilities && matching && Misses(*capabilities, kCapabilitiesAim)) {
    out << "  in the way: the matching alone takes " << *matching << " of the bare loads' time; the rest is the "
        << "difference between the runs of the loads\n";
  }
  PrintRatio("capabilities with 1,000 more rules/bare loads", kCapabilityRealisticMoreName, kRealisticLoadName,
             Aim{1.10, true});
  // The Windows-API runs divide by the bare loads of that batch and carry no aim.
  PrintRatio("capabilities/bare loads, declaring Windows functions", kCapabilityApiName, kCapabilityApiLoadName);
  PrintRatio("capabilities with 1,000 more rules/bare loads, declaring Windows functions", kCapabilityApiMoreName,
             kCapabilityApiLoadName);
}

}  // namespace brasq::bench

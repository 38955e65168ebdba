/*
 * Times the command line's whole run in this process, with an input whose reads return a default
 * result and with output and errors that discard everything. It also times three parts alone: the
 * declare hashes of results loaded beforehand, reading every byte of the batch through the file
 * digests, and reading the rule files. Each benchmark builds its fixed inputs outside the timed
 * loop, so only the run or the part is repeated. All but the rule-file reads report items as files
 * handled.
 */
#include "bench/cli_benchmarks.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/owned_result.h"
#include "analysis/loader.h"
#include "bench/bench_images.h"
#include "bench/one_core.h"
#include "capabilities/rule_files.h"
#include "scan/declare_hash.h"
#include "cli/exit_status.h"
#include "cli/run_cli.h"
#include "platform/byte_stream.h"
#include "platform/file_digests.h"
#include "platform/system_file.h"

namespace brasq::bench {
namespace {

// Standard output that takes every byte and keeps none, as /dev/null.
class NullOutput final : public ByteWriter {
 public:
  std::error_code Write(std::string_view bytes) override {
    // Only counts the bytes, so the run's output work is done but nothing is stored; the count
    // keeps that work from being optimized away.
    written += bytes.size();
    return {};
  }
  std::size_t written = 0;
};

class NoInput final : public ByteReader {
 public:
  // Returns a default-constructed result for every read, whatever the buffer.
  ReadResult Read(std::span<char> /*buffer*/) override { return {}; }
};

class NullBuffer final : public std::streambuf {
 protected:
  // With no put area, every character reaches overflow. Returning not_eof reports success, so the
  // error stream never goes bad and nothing is kept.
  int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

// `options` come before the paths, after the format and the jobs.
void CliRun(benchmark::State& state, const char* jobs, const std::vector<PathText>& options,
            const std::vector<PathText>& paths) {
  // One worker runs on the calling thread, which stays on its core; more
  // workers are left to the system to place.
  std::optional<OneCore> core;
  if (std::string_view(jobs) == "1") core.emplace();
  std::vector<PathText> args = {"--format", "jsonl", "--jobs", jobs};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), paths.begin(), paths.end());
  NoInput in;
  NullBuffer errBuffer;
  std::ostream err(&errBuffer);
  for (auto _ : state) {
    // A fresh sink each iteration, so written counts one run's output.
    NullOutput out;
    if (const int status = cli::RunCli(args, in, out, err); status != cli::kExitLoaded) {
      // 1: a file of the batch did not load; 2: the arguments, or the rules, were refused.
      state.SkipWithError(("the run ended with exit status " + std::to_string(status)).c_str());
      return;
    }
    benchmark::DoNotOptimize(out.written);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void DeclareHashes(benchmark::State& state, const std::vector<PathText>& paths) {
  const OneCore core;
  std::vector<OwnedResult> loaded;
  Loader loader;
  // Loaded once outside the loop, so only DeclareHash over each result's declares is timed.
  for (const PathText& path : paths) loaded.emplace_back(loader.Load(path));
  for (auto _ : state) {
    for (const OwnedResult& result : loaded) benchmark::DoNotOptimize(scan::DeclareHash(result.Declares()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void ReadAndHash(benchmark::State& state, const std::vector<PathText>& paths) {
  const OneCore core;
  // Reads of 64 KiB: with the hashes taking most of the time, larger reads gain nothing.
  std::vector<std::uint8_t> buffer(64 * 1024);
  SystemFile file;
  for (auto _ : state) {
    for (const PathText& path : paths) {
      // A new digester per file, so each Finish covers that file's bytes alone.
      FileDigester digester;
      if (!file.Open(path, /*denyWrite=*/true).Opened() || !DigestRest(file, digester, buffer)) {
        state.SkipWithError("a batch file did not open or read");
        return;
      }
      // Closed before the next open, since one SystemFile is reused for the whole batch.
      file.Close();
      benchmark::DoNotOptimize(digester.Finish());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void ReadRuleFiles(benchmark::State& state, const PathText& path) {
  const OneCore core;
  // LoadRuleSet takes a list of paths; this one holds the single folder or compiled file.
  const PathText paths[] = {path};
  for (auto _ : state) {
    auto rules = capabilities::LoadRuleSet(paths, true);
    // A refused rule ends the benchmark with the loader's message rather than timing a failure.
    if (const auto* error = std::get_if<capabilities::RuleError>(&rules)) {
      state.SkipWithError(error->Message().c_str());
      return;
    }
    benchmark::DoNotOptimize(rules);
  }
}

}  // namespace

void RegisterCliBenchmarks(const std::vector<PathText>& realistic, const PathText& manyDeclares,
                           const PathText& noDeclares, const PathText& generatedRules,
                           const PathText& compiledRules) {
  const struct {
    std::string_view name;
    const char* jobs;
    std::vector<PathText> options;
  } runs[] = {
      {kCliJobs1Name, "1", {}},
      {kCliJobs2Name, "2", {}},
      {kCliCapabilitiesName, "1", {"--capabilities"}},
      {kCliMoreRulesName, "1", {"--capabilities", "--rules", generatedRules}},
      {kCliMoreCompiledRulesName, "1", {"--capabilities", "--rules", compiledRules}},
      {kCliHashesName, "1", {"--hashes"}},
  };
  // Each row becomes one CliRun over the realistic batch, differing only in the worker count and
  // the options placed before the paths.
  for (const auto& [name, jobs, options] : runs) {
    benchmark::RegisterBenchmark(std::string(name).c_str(), CliRun, jobs, options, realistic)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
  const std::pair<std::string_view, void (*)(benchmark::State&, const std::vector<PathText>&)> alone[] = {
      {kDeclareHashName, &DeclareHashes},
      {kReadAndHashName, &ReadAndHash},
  };
  for (const auto& [name, function] : alone) {
    benchmark::RegisterBenchmark(std::string(name).c_str(), function, realistic)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
  // Holds pointers to the reference parameters, so each registration receives the path itself.
  for (const auto& [name, rules] : {std::pair(kReadRuleFilesName, &generatedRules),
                                    std::pair(kReadCompiledRulesName, &compiledRules)}) {
    benchmark::RegisterBenchmark(std::string(name).c_str(), ReadRuleFiles, *rules)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
  const std::pair<std::string_view, const PathText*> images[] = {{kCliManyDeclaresName, &manyDeclares},
                                                                 {kCliNoDeclaresName, &noDeclares}};
  for (const auto& [name, image] : images) {
    // One image each and no options: the many-declares image beside one without declares, so their
    // difference is the cost of writing those declares as jsonl.
    benchmark::RegisterBenchmark(std::string(name).c_str(), CliRun, "1", std::vector<PathText>{},
                                 std::vector<PathText>{*image})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
}

}  // namespace brasq::bench

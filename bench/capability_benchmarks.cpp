/*
 * Registers the measurements of capability matching. Each run loads a batch of images on one
 * pinned core and, unless its rule set is null, matches each loaded result against the rules. A
 * last run matches results loaded beforehand, so only the matching is timed. Rule sets are fetched
 * before registration: the built-in ones from BuiltinRuleSet, and the built-in plus generated ones
 * from a function-local static, so no measured iteration pays for compiling.
 */
#include "bench/capability_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "analysis/owned_result.h"
#include "analysis/loader.h"
#include "bench/bench_images.h"
#include "bench/generated_rules.h"
#include "bench/one_core.h"
#include "capabilities/builtin_rules.h"
#include "capabilities/matcher.h"
#include "capabilities/rule_set.h"

namespace brasq::bench {
namespace {

using capabilities::Rule;
using capabilities::RuleSet;

const RuleSet& BuiltinAndGenerated() {
  // Compiled on the first call only. std::get throws std::bad_variant_access if Compile returns
  // anything but a RuleSet, so a refused generated rule surfaces at registration.
  static const RuleSet rules = [] {
    std::vector<Rule> all = capabilities::BuiltinRules();
    for (Rule& rule : GeneratedRules(kGeneratedRules)) all.push_back(std::move(rule));
    return std::move(std::get<RuleSet>(RuleSet::Compile(std::move(all))));
  }();
  return rules;
}

// Loads every image, and matches it against `rules` unless there are none.
void LoadAndMatch(benchmark::State& state, const RuleSet* rules, const std::vector<PathText>& paths) {
  const OneCore core;
  Loader loader;
  std::optional<capabilities::Matcher> matcher;
  if (rules != nullptr) matcher.emplace(*rules);
  std::size_t fired = 0;
  for (auto _ : state) {
    // Reset each iteration, so the counter below reports the last iteration's fires: for example,
    // 30 fires over a batch of 10 images gives 3.0 per image.
    fired = 0;
    for (const PathText& path : paths) {
      const LoadResult result = loader.Load(path);
      if (!result.IsLoaded()) {
        state.SkipWithError("an image of the batch did not load");
        return;
      }
      benchmark::DoNotOptimize(result.declares.data());
      if (matcher) fired += matcher->Match(result).size();
    }
    benchmark::DoNotOptimize(fired);
  }
  state.counters["rules fired per image"] = static_cast<double>(fired) / static_cast<double>(paths.size());
  // Items are images, so the reported rate is images per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

// Matches the built-in rules against each image's declares, loaded before.
void MatchAlone(benchmark::State& state, const std::vector<PathText>& paths) {
  const OneCore core;
  std::vector<OwnedResult> loaded;
  Loader loader;
  // Loaded once, outside the timed loop.
  for (const PathText& path : paths) loaded.emplace_back(loader.Load(path));
  capabilities::Matcher matcher(capabilities::BuiltinRuleSet());
  for (auto _ : state) {
    for (const OwnedResult& result : loaded) benchmark::DoNotOptimize(matcher.Match(result.View()).data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

}  // namespace

void RegisterCapabilityBenchmarks(const std::vector<PathText>& realistic, const std::vector<PathText>& windowsApi) {
  // Compiled before the measurements, as a run compiles its rules before the first load.
  const RuleSet* builtin = &capabilities::BuiltinRuleSet();
  const RuleSet* more = &BuiltinAndGenerated();
  // A null rule set makes the run a bare load, the baseline that the two matched Windows-API runs
  // are divided by.
  const struct {
    std::string_view name;
    const RuleSet* rules;
    const std::vector<PathText>* paths;
  } runs[] = {
      {kCapabilityRealisticName, builtin, &realistic}, {kCapabilityRealisticMoreName, more, &realistic},
      {kCapabilityApiLoadName, nullptr, &windowsApi},  {kCapabilityApiName, builtin, &windowsApi},
      {kCapabilityApiMoreName, more, &windowsApi},
  };
  for (const auto& run : runs) {
    benchmark::RegisterBenchmark(std::string(run.name).c_str(), LoadAndMatch, run.rules, *run.paths)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
  benchmark::RegisterBenchmark(std::string(kCapabilityMatchAloneName).c_str(), MatchAlone, realistic)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions);
}

}  // namespace brasq::bench

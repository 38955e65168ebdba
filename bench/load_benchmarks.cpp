#include "bench/load_benchmarks.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "analysis/api_list.h"
#include "bench/bench_images.h"

namespace brasq::bench {
namespace {

constexpr std::size_t kFloorReadBytes = 64 * 1024;
// Repetitions give a median that a busy neighbour on the machine moves less than one run.
constexpr int kRepetitions = 5;

// Every measured load succeeds, so no box would ever be shown.
class SilentMessages final : public MessageBoxService {
 public:
  void ShowMessage(std::u16string_view, std::u16string_view, MessageIcon) override {}
};

void LoadManyDeclares(benchmark::State& state, const PathText& path) {
  SilentMessages messages;
  AnalysisState analysis(messages);
  for (auto _ : state) {
    if (!analysis.LoadAPIList(path)) {
      state.SkipWithError("the image with many declares did not load");
      return;
    }
    benchmark::DoNotOptimize(analysis.APIList().data());
  }
  state.counters["declares"] = static_cast<double>(analysis.APIList().size());
  state.SetItemsProcessed(state.iterations() * kManyDeclares);
}

// The least any reader of these files must do: open, read what a first look
// needs, close. One read call, as a reader that trusts a short read to mean the end.
void BatchFloor(benchmark::State& state, const std::vector<PathText>& paths) {
  std::array<std::uint8_t, kFloorReadBytes> buffer{};
  for (auto _ : state) {
    for (const PathText& path : paths) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        state.SkipWithError("a batch file did not open");
        return;
      }
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      ::close(fd);
      if (got <= 0) {
        state.SkipWithError("a batch file did not read");
        return;
      }
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void BatchLoad(benchmark::State& state, const std::vector<PathText>& paths) {
  SilentMessages messages;
  AnalysisState analysis(messages);
  for (auto _ : state) {
    for (const PathText& path : paths) {
      if (!analysis.LoadAPIList(path)) {
        state.SkipWithError("a batch file did not load");
        return;
      }
      benchmark::DoNotOptimize(analysis.APIList().data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

}  // namespace

void RegisterLoadBenchmarks(const PathText& manyDeclares, const std::vector<PathText>& batch) {
  benchmark::RegisterBenchmark(std::string(kManyDeclaresName).c_str(), LoadManyDeclares, manyDeclares)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The floor and the batch run one after the other in the same process, over the same files.
  for (const auto& [name, function] : {std::pair{kBatchFloorName, &BatchFloor}, std::pair{kBatchLoadName, &BatchLoad}}) {
    benchmark::RegisterBenchmark(std::string(name).c_str(), function, batch)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
}

}  // namespace brasq::bench

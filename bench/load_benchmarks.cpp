#include "bench/load_benchmarks.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "analysis/loader.h"
#include "bench/bench_images.h"
#include "bench/one_core.h"

namespace brasq::bench {
namespace {

constexpr std::size_t kFloorReadBytes = 64 * 1024;

// Loads one image again and again, as a loader kept from call to call does.
void LoadOneImage(benchmark::State& state, const PathText& path) {
  const OneCore core;
  Loader loader;
  std::size_t declares = 0;
  for (auto _ : state) {
    const LoadResult result = loader.Load(path);
    if (!result.IsLoaded()) {
      state.SkipWithError("the image did not load");
      return;
    }
    declares = result.declares.size();
    benchmark::DoNotOptimize(result.declares.data());
  }
  state.counters["declares"] = static_cast<double>(declares);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(declares));
}

// Opens the file, reads its first 64 KiB with one call and closes it. With
// `asLoad` it first checks the path is a regular file, then asks the open file
// for its size and reads only that much at offset 0, as each opening of the
// load does.
bool OpenReadClose(const PathText& path, std::span<std::uint8_t> buffer, bool asLoad) {
  struct stat before {};
  if (asLoad && ::stat(path.c_str(), &before) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t want = buffer.size();
  if (asLoad) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      return false;
    }
    want = std::min<std::size_t>(want, static_cast<std::size_t>(info.st_size));
  }
  const ssize_t got = asLoad ? ::pread(fd, buffer.data(), want, 0) : ::read(fd, buffer.data(), want);
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return got > 0;
}

// The least any reader of these files must do: open, read what a first look
// needs, close.
bool FloorPass(const PathText& path, std::span<std::uint8_t> buffer) { return OpenReadClose(path, buffer, false); }

// The load's calls for a file that fits its first read: open, fstat, one pread, close.
bool SystemCallPass(const PathText& path, std::span<std::uint8_t> buffer) { return OpenReadClose(path, buffer, true); }

template <bool (*Pass)(const PathText&, std::span<std::uint8_t>)>
void BatchPasses(benchmark::State& state, const std::vector<PathText>& paths) {
  const OneCore core;
  std::vector<std::uint8_t> buffer(kFloorReadBytes);
  for (auto _ : state) {
    for (const PathText& path : paths) {
      if (!Pass(path, buffer)) {
        state.SkipWithError("a batch file did not open or read");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

// Loads every path of `paths` with `loader`; false when one does not load.
bool LoadAll(Loader& loader, std::span<const PathText> paths) {
  for (const PathText& path : paths) {
    const LoadResult result = loader.Load(path);
    if (!result.IsLoaded()) return false;
    benchmark::DoNotOptimize(result.declares.data());
  }
  return true;
}

void BatchLoad(benchmark::State& state, const std::vector<PathText>& paths) {
  const OneCore core;
  Loader loader;
  for (auto _ : state) {
    if (!LoadAll(loader, paths)) {
      state.SkipWithError("a batch file did not load");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void BatchLoadOnTwoThreads(benchmark::State& state, const std::vector<PathText>& paths) {
  const std::span<const PathText> all(paths);
  const std::span<const PathText> first = all.first(paths.size() / 2);
  const std::span<const PathText> second = all.subspan(first.size());
  Loader loaders[2];
  for (auto _ : state) {
    bool secondLoaded = false;
    std::thread other([&] { secondLoaded = LoadAll(loaders[1], second); });
    const bool firstLoaded = LoadAll(loaders[0], first);
    other.join();
    if (!firstLoaded || !secondLoaded) {
      state.SkipWithError("a batch file did not load");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

}  // namespace

void RegisterLoadBenchmarks(const PathText& sample, const PathText& manyDeclares, const std::vector<PathText>& batch,
                            const std::vector<PathText>& realistic) {
  benchmark::RegisterBenchmark(std::string(kSampleName).c_str(), LoadOneImage, sample)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark(std::string(kManyDeclaresName).c_str(), LoadOneImage, manyDeclares)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The floor, the load's own system calls and the load run one after the other
  // in the same process, over the same files.
  const std::pair<std::string_view, void (*)(benchmark::State&, const std::vector<PathText>&)> batchRuns[] = {
      {kBatchFloorName, &BatchPasses<FloorPass>},
      {kBatchCallsName, &BatchPasses<SystemCallPass>},
      {kBatchLoadName, &BatchLoad},
  };
  for (const auto& [name, function] : batchRuns) {
    benchmark::RegisterBenchmark(std::string(name).c_str(), function, batch)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
  const std::pair<std::string_view, void (*)(benchmark::State&, const std::vector<PathText>&)> realisticRuns[] = {
      {kRealisticFloorName, &BatchPasses<FloorPass>},
      {kRealisticLoadName, &BatchLoad},
      {kRealisticTwoThreadsName, &BatchLoadOnTwoThreads},
  };
  for (const auto& [name, function] : realisticRuns) {
    benchmark::RegisterBenchmark(std::string(name).c_str(), function, realistic)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions);
  }
}

}  // namespace brasq::bench

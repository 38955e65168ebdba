#pragma once
// The images the measurements load, written to a folder: brasq-bench's fixture
// folder, removed again when its run ends, or the folder brasq-bench-images is given.
#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/path_text.h"

namespace brasq::bench {

inline constexpr int kManyDeclares = 32'768;
inline constexpr std::size_t kBatchFiles = 10'000;
inline constexpr std::size_t kRealisticFiles = 2'000;
inline constexpr std::size_t kWindowsApiFiles = 500;
// Repetitions give a median that a busy neighbour on the machine moves less than one run.
inline constexpr int kRepetitions = 5;

// The sample program (tests/fixtures' SampleProgramOptions), as brasq-make-fixture writes it.
PathText WriteSampleImage(const std::filesystem::path& folder);

// One program whose external table holds kManyDeclares declares, the most a walk takes.
PathText WriteManyDeclaresImage(const std::filesystem::path& folder);

// A program that declares nothing: a whole run's cost without rows.
PathText WriteNoDeclaresImage(const std::filesystem::path& folder);

// kBatchFiles small programs of slightly different shapes, as a batch run meets them.
std::vector<PathText> WriteBatchImages(const std::filesystem::path& folder);

// kRealisticFiles programs and libraries of 64 to 512 KiB (most of them near the
// small end) whose structures lie pages apart as a compiler lays them out: the
// VB header early, the declare records after some code, the names further on,
// near 60 KiB into the file in the middle case.
std::vector<PathText> WriteRealisticImages(const std::filesystem::path& folder);

// A Windows function as a program declares it.
struct WindowsFunction {
  const char* library;
  const char* function;
};
// Functions VB6 programs commonly declare, from drawing and windows to those
// that capability rules look for.
std::span<const WindowsFunction> WindowsFunctions();

// kWindowsApiFiles programs laid out as the realistic batch, declaring
// functions of WindowsFunctions() as real programs do instead of made-up names:
// what capability rules are matched against.
std::vector<PathText> WriteWindowsApiImages(const std::filesystem::path& folder);

}  // namespace brasq::bench

#pragma once
// The images the measurements load, written once to a fixture folder that is
// removed again when the run ends.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "platform/path_text.h"
#include "tests/fixtures/fixture_folder.h"

namespace brasq::bench {

inline constexpr int kManyDeclares = 32'768;
inline constexpr std::size_t kBatchFiles = 10'000;
inline constexpr std::size_t kRealisticFiles = 2'000;

using fixtures::FixtureFolder;

// One program whose external table holds kManyDeclares declares, the most a walk takes.
PathText WriteManyDeclaresImage(const FixtureFolder& folder);

// A program that declares nothing: a whole run's cost without rows.
PathText WriteNoDeclaresImage(const FixtureFolder& folder);

// kBatchFiles small programs of slightly different shapes, as a batch run meets them.
std::vector<PathText> WriteBatchImages(const FixtureFolder& folder);

// kRealisticFiles programs and libraries of 64 to 512 KiB (most of them near the
// small end) whose structures lie pages apart as a compiler lays them out: the
// VB header early, the declare records after some code, the names further on,
// near 60 KiB into the file in the middle case.
std::vector<PathText> WriteRealisticImages(const FixtureFolder& folder);

}  // namespace brasq::bench

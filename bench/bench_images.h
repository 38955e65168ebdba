#pragma once
// The images the measurements load, written once to a scratch folder that is
// removed again when the run ends.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "platform/path_text.h"

namespace brasq::bench {

inline constexpr int kManyDeclares = 32'768;
inline constexpr std::size_t kBatchFiles = 10'000;
inline constexpr std::size_t kRealisticFiles = 2'000;
// Repetitions give a median that a busy neighbour on the machine moves less than one run.
inline constexpr int kRepetitions = 5;

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One program whose external table holds kManyDeclares declares, the most a walk takes.
PathText WriteManyDeclaresImage(const ScratchFolder& folder);

// kBatchFiles small programs of slightly different shapes, as a batch run meets them.
std::vector<PathText> WriteBatchImages(const ScratchFolder& folder);

// kRealisticFiles programs and libraries of 64 to 512 KiB (most of them near the
// small end) whose structures lie pages apart as a compiler lays them out: the
// VB header early, the declare records after some code, the names further on,
// near 60 KiB into the file in the middle case.
std::vector<PathText> WriteRealisticImages(const ScratchFolder& folder);

}  // namespace brasq::bench

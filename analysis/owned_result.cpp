#include "analysis/owned_result.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace brasq {
namespace {

// A name of the result and where it goes: declare `index / 2`, its function
// when even, its library when odd.
struct Piece {
  const char* begin;
  std::size_t size;
  std::size_t index;
  std::size_t stretch = 0;
};

struct Stretch {
  const char* begin;
  const char* end;
  std::size_t keptAt = 0;
};

}  // namespace

OwnedResult::OwnedResult(const LoadResult& result) : status_(result.status), reason_(result.reason) {
  const std::span<const Declare> declares = result.declares;
  declares_.resize(declares.size());
  std::vector<Piece> pieces;
  pieces.reserve(2 * declares.size());
  for (std::size_t i = 0; i < declares.size(); ++i) {
    declares_[i].ordinal = declares[i].ordinal;
    // An empty name needs no bytes, and its pointer may be anything.
    if (!declares[i].function.empty()) pieces.push_back({declares[i].function.data(), declares[i].function.size(), 2 * i});
    if (!declares[i].library.empty()) pieces.push_back({declares[i].library.data(), declares[i].library.size(), 2 * i + 1});
  }
  const std::less<const char*> before;
  std::sort(pieces.begin(), pieces.end(), [&](const Piece& a, const Piece& b) { return before(a.begin, b.begin); });

  // Names that share bytes make one stretch; names that merely touch do not,
  // since they may lie in two different blocks of the loader's storage.
  std::vector<Stretch> stretches;
  for (Piece& piece : pieces) {
    const char* end = piece.begin + piece.size;
    if (stretches.empty() || !before(piece.begin, stretches.back().end)) {
      stretches.push_back({piece.begin, end});
    } else if (before(stretches.back().end, end)) {
      stretches.back().end = end;
    }
    piece.stretch = stretches.size() - 1;
  }
  for (Stretch& stretch : stretches) {
    stretch.keptAt = nameBytes_;
    nameBytes_ += static_cast<std::size_t>(stretch.end - stretch.begin);
  }
  names_ = std::make_unique_for_overwrite<char[]>(nameBytes_);
  for (const Stretch& stretch : stretches) {
    std::memcpy(names_.get() + stretch.keptAt, stretch.begin, static_cast<std::size_t>(stretch.end - stretch.begin));
  }
  for (const Piece& piece : pieces) {
    const Stretch& stretch = stretches[piece.stretch];
    const std::string_view kept(names_.get() + stretch.keptAt + (piece.begin - stretch.begin), piece.size);
    Declare& declare = declares_[piece.index / 2];
    (piece.index % 2 == 0 ? declare.function : declare.library) = kept;
  }
}

}  // namespace brasq

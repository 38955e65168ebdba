#include "scan/declare_set.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/digest.h"
#include "scan/declare_hash.h"

namespace brasq::scan {
namespace {

// A row's line, "library!function", viewed where the loader keeps its names:
// rows may point into one long stored name each a little further in, so a
// copy of every line could take a gigabyte where the names take a megabyte.
struct Line {
  std::string_view library;
  std::string_view function;

  std::size_t Size() const { return library.size() + 1 + function.size(); }
  // The lowered byte at `at`, or -1 past the end.
  int At(std::size_t at) const {
    if (at < library.size()) return static_cast<unsigned char>(LowerAscii(library[at]));
    if (at == library.size()) return '!';
    at -= library.size() + 1;
    return at < function.size() ? static_cast<unsigned char>(LowerAscii(function[at])) : -1;
  }
};

// Looks at the run's stop once in this many bytes looked at.
constexpr std::uint64_t kBytesBetweenStops = std::uint64_t{1} << 20;

// Sorts lines by their lowered bytes, compared as unsigned (as `LC_ALL=C sort`
// does), a byte at a time from the left (multikey quicksort): each step splits
// a group of lines that agree up to `depth` by their byte there, so a byte is
// looked at about as often as it tells lines apart, and lines that share long
// beginnings cost what their bytes cost, not that times the comparisons of a
// sort. Groups wait on a list rather than the call stack, so however long the
// lines, the stack stays flat; the list holds at most half the lines.
class LineSort {
 public:
  LineSort(std::vector<Line>& lines, const std::atomic<bool>* stop) : lines_(lines), stop_(stop) {}

  // False when the run stopped meanwhile.
  bool Run() {
    groups_.push_back({0, lines_.size(), 0});
    while (!groups_.empty()) {
      const Group group = groups_.back();
      groups_.pop_back();
      looked_ += group.end - group.begin;
      if (looked_ >= kBytesBetweenStops) {
        looked_ = 0;
        if (stop_ && stop_->load(std::memory_order_relaxed)) return false;
      }
      Split(group);
    }
    return true;
  }

 private:
  struct Group {
    std::size_t begin, end, depth;
  };

  // Lines [begin, end) by their byte at `depth`: those below the pivot's
  // byte, those with it, those above; those with it go on at depth + 1
  // unless they all ended there (equal lines).
  void Split(const Group& group) {
    const auto at = [&](std::size_t i) { return lines_[i].At(group.depth); };
    const std::size_t count = group.end - group.begin;
    const int pivot = MedianOfThree(at(group.begin), at(group.begin + count / 2), at(group.end - 1));
    std::size_t below = group.begin, next = group.begin, above = group.end;
    while (next < above) {
      const int byte = at(next);
      if (byte < pivot) {
        std::swap(lines_[below++], lines_[next++]);
      } else if (byte > pivot) {
        std::swap(lines_[next], lines_[--above]);
      } else {
        ++next;
      }
    }
    Push({group.begin, below, group.depth});
    if (pivot >= 0) Push({below, above, group.depth + 1});
    Push({above, group.end, group.depth});
  }

  void Push(const Group& group) {
    if (group.end - group.begin > 1) groups_.push_back(group);
  }

  static int MedianOfThree(int a, int b, int c) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    return a > b ? a : b;
  }

  std::vector<Line>& lines_;
  const std::atomic<bool>* stop_;
  std::vector<Group> groups_;
  std::uint64_t looked_ = 0;
};

bool SameLine(const Line& a, const Line& b) {
  if (a.Size() != b.Size()) return false;
  for (std::size_t i = 0; i < a.Size(); ++i) {
    if (a.At(i) != b.At(i)) return false;
  }
  return true;
}

// Gathers the hashed text into pieces, lowered as each piece is handed to MD5.
class LoweredText {
 public:
  explicit LoweredText(Digest& md5) : md5_(md5) { piece_.reserve(kHashedPieceBytes); }
  void Add(std::string_view bytes) {
    piece_ += bytes;
    if (piece_.size() >= kHashedPieceBytes) Finish();
  }
  void Finish() {
    LowerInPlace(piece_.data(), piece_.size());
    md5_.Update(piece_);
    piece_.clear();
  }

 private:
  Digest& md5_;
  std::string piece_;
};

}  // namespace

std::optional<std::string> DeclareSet(std::span<const Declare> rows, const std::atomic<bool>* stop) {
  if (rows.empty()) return std::nullopt;
  std::vector<Line> lines;
  lines.reserve(rows.size());
  for (const Declare& row : rows) lines.push_back({row.library, row.function});
  if (!LineSort(lines, stop).Run()) return std::nullopt;

  Digest md5(DigestKind::Md5);
  LoweredText text(md5);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % kRowsBetweenStops == 0 && stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
    // Equal lines lie side by side once sorted: each is hashed once.
    if (i > 0 && SameLine(lines[i - 1], lines[i])) continue;
    text.Add(lines[i].library);
    text.Add("!");
    text.Add(lines[i].function);
    text.Add("\n");
  }
  text.Finish();
  return md5.Finish().Hex();
}

}  // namespace brasq::scan

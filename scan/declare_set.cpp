#include "scan/declare_set.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

// A line copied, lowered, with its first 16 bytes as two numbers that
// compare as the bytes do: most lines are told apart by them, without a
// call to compare bytes. A line holds no zero byte (names end at one), so
// the zeros past a short line's end sort it before any longer line it begins.
struct KeyedLine {
  std::uint64_t first = 0, second = 0;
  std::string_view bytes;

  explicit KeyedLine(std::string_view line) : first(Number(line, 0)), second(Number(line, 8)), bytes(line) {}

  // The eight bytes from `at`, the first most significant, zeros past the end.
  static std::uint64_t Number(std::string_view line, std::size_t at) {
    std::array<unsigned char, 8> eight{};
    if (at < line.size()) std::memcpy(eight.data(), line.data() + at, std::min<std::size_t>(8, line.size() - at));
    std::uint64_t number = 0;
    for (const unsigned char byte : eight) number = number << 8 | byte;
    return number;
  }
  friend bool operator<(const KeyedLine& a, const KeyedLine& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    // Equal numbers: the same first 16 bytes, or the same whole line if shorter.
    return a.bytes.substr(std::min<std::size_t>(16, a.bytes.size())) <
           b.bytes.substr(std::min<std::size_t>(16, b.bytes.size()));
  }
};

// The hash of lines that fit kMostCopiedLineBytes: copied and lowered at
// once, each followed by its "\n", and sorted by their numbers.
std::optional<std::string> SetOfCopies(std::span<const Declare> rows, std::size_t bytes,
                                       const std::atomic<bool>* stop) {
  std::string copies;
  copies.reserve(bytes);
  for (const Declare& row : rows) {
    copies += row.library;
    copies += '!';
    copies += row.function;
    copies += '\n';
  }
  LowerInPlace(copies.data(), copies.size());
  std::vector<KeyedLine> lines;
  lines.reserve(rows.size());
  // A name may hold a "\n": each line's end comes from its names' sizes.
  std::size_t at = 0;
  for (const Declare& row : rows) {
    const std::size_t size = row.library.size() + 1 + row.function.size();
    lines.emplace_back(std::string_view(copies).substr(at, size));
    at += size + 1;
  }
  if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
  std::sort(lines.begin(), lines.end());

  Digest md5(DigestKind::Md5);
  std::string piece;
  piece.reserve(kHashedPieceBytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].bytes == lines[i - 1].bytes) continue;
    // Its "\n" follows it in the copies.
    piece.append(lines[i].bytes.data(), lines[i].bytes.size() + 1);
    if (piece.size() >= kHashedPieceBytes) {
      md5.Update(piece);
      piece.clear();
    }
  }
  md5.Update(piece);
  return md5.Finish().Hex();
}

}  // namespace

std::optional<std::string> DeclareSet(std::span<const Declare> rows, const std::atomic<bool>* stop) {
  if (rows.empty()) return std::nullopt;
  std::size_t bytes = 0;
  for (const Declare& row : rows) bytes += row.library.size() + row.function.size() + 2;
  if (bytes <= kMostCopiedLineBytes) return SetOfCopies(rows, bytes, stop);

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

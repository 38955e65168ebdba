#include "archives/zip_stored_name.h"

#include <algorithm>
#include <span>
#include <vector>

namespace brasq::archives {
namespace {

constexpr std::uint8_t kSignature[] = {'P', 'K', 3, 4};
constexpr std::uint64_t kFixedPart = 30;
// The name and the extra field are each at most 65,535 bytes.
constexpr std::uint64_t kLongestHeader = kFixedPart + 2 * 0xFFFF;
// The first stretch read back from the data's start; doubled while no header
// is found, so the bytes read stay within twice the header's own length.
constexpr std::uint64_t kFirstStretch = 512;

std::uint64_t Le16(const std::uint8_t* bytes) { return bytes[0] | std::uint64_t{bytes[1]} << 8; }

// The bytes [from, to) of `zip`; false when they cannot all be read.
bool ReadRange(ByteSource& zip, std::uint64_t from, std::uint64_t to, std::vector<std::uint8_t>& bytes) {
  bytes.resize(static_cast<std::size_t>(to - from));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::int64_t got = zip.ReadAt(from + done, std::span(bytes).subspan(done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// The name of a header at `at` in `window` (which ends where the data starts)
// whose name and extra field end exactly at the window's end.
std::optional<std::string> NameOfHeaderAt(std::span<const std::uint8_t> window, std::size_t at) {
  if (window.size() - at < kFixedPart || !std::equal(std::begin(kSignature), std::end(kSignature), &window[at])) {
    return std::nullopt;
  }
  const std::uint64_t nameLength = Le16(&window[at + 26]);
  if (kFixedPart + nameLength + Le16(&window[at + 28]) != window.size() - at) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(&window[at + kFixedPart]);
  return std::string(name, static_cast<std::size_t>(nameLength));
}

}  // namespace

std::optional<std::string> StoredZipName(ByteSource& zip, std::uint64_t searchFrom, std::uint64_t dataStart) {
  if (dataStart < kFixedPart || dataStart > zip.Size()) return std::nullopt;
  const std::uint64_t farthest = dataStart - std::min(dataStart, kLongestHeader);
  std::vector<std::uint8_t> window;
  // As the library looks: the first header from where the member before ended.
  if (searchFrom + kFixedPart <= dataStart) {
    const std::uint64_t from = std::max(searchFrom, farthest);
    if (!ReadRange(zip, from, dataStart, window)) return std::nullopt;
    for (std::size_t at = 0; at + kFixedPart <= window.size(); ++at) {
      if (std::optional<std::string> name = NameOfHeaderAt(window, at)) return name;
    }
  }
  // Members that overlap, or lie apart: the header nearest the data.
  for (std::uint64_t stretch = kFirstStretch;; stretch *= 2) {
    const std::uint64_t from = std::max(farthest, dataStart - std::min(dataStart, stretch));
    if (!ReadRange(zip, from, dataStart, window)) return std::nullopt;
    for (std::size_t at = window.size() - kFixedPart + 1; at-- > 0;) {
      if (std::optional<std::string> name = NameOfHeaderAt(window, at)) return name;
    }
    if (from == farthest) return std::nullopt;
  }
}

}  // namespace brasq::archives

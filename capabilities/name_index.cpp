#include "capabilities/name_index.h"

#include <bit>
#include <cstring>

#include "platform/ascii_case.h"

namespace brasq::capabilities {

namespace {

std::uint64_t Load8(const char* at) {
  std::uint64_t eight = 0;
  std::memcpy(&eight, at, 8);
  return eight;
}
std::uint32_t Load4(const char* at) {
  std::uint32_t four = 0;
  std::memcpy(&four, at, 4);
  return four;
}
std::uint64_t Byte(const char* at) { return static_cast<unsigned char>(*at); }

// The last `count` (1 to 7) bytes of the `size` at `bytes`, read in at most
// three loads of fixed size, which cost far less than a copy of the length.
std::uint64_t Tail(const char* bytes, std::size_t size, std::size_t count) {
  if (size >= 8) return Load8(bytes + size - 8) >> (8 * (8 - count));
  if (count >= 4) {
    // Two loads that overlap: the bytes both hold are the same.
    return Load4(bytes) | (std::uint64_t{Load4(bytes + count - 4)} << (8 * (count - 4)));
  }
  return Byte(bytes) | Byte(bytes + count / 2) << (8 * (count / 2)) | Byte(bytes + count - 1) << (8 * (count - 1));
}

}  // namespace

std::uint64_t NameIndex::Hash(std::string_view name) {
  // Eight bytes at a time, lowered as they are taken, each step mixed well
  // enough that names differing late, as "...A" and "...W" do, land far apart.
  std::uint64_t hash = 0x9E3779B97F4A7C15 ^ name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    hash = (hash ^ LowerEight(Load8(name.data() + i))) * 0xBF58476D1CE4E5B9;
    hash ^= hash >> 31;
  }
  if (i < name.size()) {
    hash = (hash ^ LowerEight(Tail(name.data(), name.size(), name.size() - i))) * 0x94D049BB133111EB;
    hash ^= hash >> 29;
  }
  return hash;
}

bool NameIndex::SameIgnoringCase(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] != LowerAscii(name[i])) return false;
  }
  return true;
}

void NameIndex::Build(const std::map<std::string, std::vector<std::uint32_t>>& keys,
                      std::vector<std::uint32_t>& leafIds) {
  const std::size_t slots = keys.empty() ? 0 : std::bit_ceil(keys.size() * 2);
  tags_.assign(slots, 0);
  entries_.assign(slots, Entry{});
  for (const auto& [key, leaves] : keys) {
    const std::uint64_t hash = Hash(key);
    std::size_t at = hash & (slots - 1);
    while (tags_[at] != 0) at = (at + 1) & (slots - 1);
    tags_[at] = Tag(hash);
    entries_[at] = {static_cast<std::uint32_t>(keys_.size()),
                    static_cast<std::uint32_t>(key.size()),
                    {static_cast<std::uint32_t>(leafIds.size()), static_cast<std::uint32_t>(leaves.size())}};
    keys_ += key;
    leafIds.insert(leafIds.end(), leaves.begin(), leaves.end());
  }
}

const LeafRange* NameIndex::Find(std::string_view name) const {
  if (tags_.empty()) return nullptr;
  const std::uint64_t hash = Hash(name);
  const std::uint32_t tag = Tag(hash);
  const std::size_t mask = tags_.size() - 1;
  for (std::size_t at = hash & mask; tags_[at] != 0; at = (at + 1) & mask) {
    if (tags_[at] != tag) continue;
    const Entry& entry = entries_[at];
    if (SameIgnoringCase(std::string_view(keys_).substr(entry.keyAt, entry.keyLength), name)) return &entry.leaves;
  }
  return nullptr;
}

}  // namespace brasq::capabilities

#pragma once
// The leaves of a rule set by the lowered name they look for: an open
// addressing table built once, so that looking a declare's name up costs one
// pass over its bytes, lowering them as it hashes, and most often one probe.
// Its keys come from the rules alone, so no table of declares can lengthen
// the probes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brasq::capabilities {

// A run of leaf indexes, in the rule set's list of them.
struct LeafRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

class NameIndex {
 public:
  // Indexes each key's leaves, which are appended to `leafIds`. The keys are
  // lowered (LowerInto).
  void Build(const std::map<std::string, std::vector<std::uint32_t>>& keys, std::vector<std::uint32_t>& leafIds);

  // The leaves of the key that `name` is, ignoring ASCII case.
  const LeafRange* Find(std::string_view name) const;
  bool Empty() const { return tags_.empty(); }

 private:
  struct Entry {
    std::uint32_t keyAt = 0;  // into keys_
    std::uint32_t keyLength = 0;
    LeafRange leaves;
  };
  // Of the name lowered: a key and any spelling of it hash alike.
  static std::uint64_t Hash(std::string_view name);
  static bool SameIgnoringCase(std::string_view lowered, std::string_view name);
  // A used slot's tag: the top half of its key's hash, never 0.
  static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) | 1; }

  // A power of two of slots, at most half of them used. Most names looked up
  // are no key: their probe reads only tags_, four bytes a slot, which stay in
  // cache between images where whole entries would not.
  std::vector<std::uint32_t> tags_;  // 0: the slot is free
  std::vector<Entry> entries_;
  std::string keys_;
};

}  // namespace brasq::capabilities

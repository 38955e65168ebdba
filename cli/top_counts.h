#pragma once
// The most frequent keys of a stream, in bounded memory: the Space-Saving
// algorithm (Metwally, Agrawal and El Abbadi, 2005). Up to `capacity` keys are
// counted exactly. Once that many are tracked, a new key takes the place of
// one with the smallest count and starts from that count plus one, which it
// may not have earned: its count is then high by at most `overcount`. Any key
// seen more often than (all counts) / capacity times is always tracked. The
// same stream gives the same counts, whatever the hashing order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brasq::cli {

class TopCounts {
 public:
  struct Entry {
    std::string key;
    std::uint64_t count = 0;
    std::uint64_t overcount = 0;  // the count is at most this much above the true one
    std::uint64_t since = 0;      // when the key came in: among equal counts the earlier goes first
  };
  struct Counted {
    std::size_t slot;  // the key's place, the same while it stays tracked
    bool fresh;        // the slot holds a key it did not hold before this count
  };

  explicit TopCounts(std::size_t capacity);
  TopCounts(const TopCounts&) = delete;
  TopCounts& operator=(const TopCounts&) = delete;

  // Counts `key` once more.
  Counted Add(std::string_view key);
  const Entry& At(std::size_t slot) const { return entries_[slot]; }
  // The slots of the `most` largest counts, largest first.
  std::vector<std::size_t> Top(std::size_t most) const;
  // Keys tracked: every distinct key seen while Exact().
  std::size_t Tracked() const { return entries_.size(); }
  // Whether no key has been displaced, so that every count is exact.
  bool Exact() const { return !displaced_; }

 private:
  bool Below(std::size_t a, std::size_t b) const { return entries_[a].count < entries_[b].count; }
  void Swap(std::size_t i, std::size_t j);
  void SiftUp(std::size_t i);
  void SiftDown(std::size_t i);

  std::size_t capacity_;
  std::vector<Entry> entries_;                              // by slot; never reallocated, so keys stay put
  std::unordered_map<std::string_view, std::size_t> slots_;  // each tracked key, viewed in its entry
  std::vector<std::size_t> heap_;                            // slots, the smallest count on top
  std::vector<std::size_t> heapPlace_;                       // each slot's place in heap_
  std::uint64_t added_ = 0;
  bool displaced_ = false;
};

}  // namespace brasq::cli

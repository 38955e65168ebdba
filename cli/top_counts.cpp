/*
 * Keeps up to capacity_ counted keys in entries_, each in a fixed slot, with a min-heap of slot
 * numbers ordered by count in heap_. heapPlace_ maps each slot back to its heap position, so a
 * changed count can be re-sifted in place. slots_ finds a key's slot through string_views that
 * point into the entries' own strings, so entries_ must never reallocate, and a view must leave
 * the map before its string changes.
 */
#include "cli/top_counts.h"

#include <algorithm>
#include <utility>

namespace brasq::cli {

// A capacity of 0 becomes 1, so the eviction path always has a heap top. Reserving the full
// capacity means push_back never reallocates and never moves the strings that slots_ views.
TopCounts::TopCounts(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
  entries_.reserve(capacity_);
}

TopCounts::Counted TopCounts::Add(std::string_view key) {
  // Every call, repeats included, advances added_, which stamps `since` as an arrival order.
  ++added_;
  if (const auto found = slots_.find(key); found != slots_.end()) {
    const std::size_t slot = found->second;
    ++entries_[slot].count;
    // In a min-heap a count that has grown can only move away from the top, so sifting down is
    // enough.
    SiftDown(heapPlace_[slot]);
    return {slot, false};
  }
  if (entries_.size() < capacity_) {
    const std::size_t slot = entries_.size();
    entries_.push_back({std::string(key), 1, 0, added_});
    slots_.emplace(entries_.back().key, slot);
    heap_.push_back(slot);
    heapPlace_.push_back(heap_.size() - 1);
    SiftUp(heap_.size() - 1);
    return {slot, true};
  }
  // The key with the smallest count makes room.
  displaced_ = true;
  const std::size_t slot = heap_.front();
  Entry& entry = entries_[slot];
  // The map's key views entry.key's buffer, so it is erased before assign changes that buffer and
  // added again afterwards.
  slots_.erase(entry.key);
  entry.key.assign(key);
  // Example: if the smallest count is 4, the new key starts at 5 with an overcount of 4.
  entry.overcount = entry.count;
  ++entry.count;
  entry.since = added_;
  slots_.emplace(entry.key, slot);
  SiftDown(0);
  return {slot, true};
}

std::vector<std::size_t> TopCounts::Top(std::size_t most) const {
  std::vector<std::size_t> slots(entries_.size());
  for (std::size_t slot = 0; slot < slots.size(); ++slot) slots[slot] = slot;
  // most is clamped to the number of entries, and most = 0 gives an empty result.
  const auto end = slots.begin() + static_cast<std::ptrdiff_t>(std::min(most, slots.size()));
  std::partial_sort(slots.begin(), end, slots.end(), [this](std::size_t a, std::size_t b) {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    // Larger counts come first, and equal counts keep arrival order through the since stamp, so
    // the result does not depend on hashing.
    return x.count != y.count ? x.count > y.count : x.since < y.since;
  });
  slots.erase(end, slots.end());
  return slots;
}

void TopCounts::Swap(std::size_t i, std::size_t j) {
  std::swap(heap_[i], heap_[j]);
  // Both moved slots get their heap positions updated, which keeps heapPlace_ exact for the sift
  // in Add.
  heapPlace_[heap_[i]] = i;
  heapPlace_[heap_[j]] = j;
}

void TopCounts::SiftUp(std::size_t i) {
  while (i > 0 && Below(heap_[i], heap_[(i - 1) / 2])) {
    Swap(i, (i - 1) / 2);
    i = (i - 1) / 2;
  }
}

void TopCounts::SiftDown(std::size_t i) {
  for (;;) {
    std::size_t least = i;
    for (const std::size_t child : {2 * i + 1, 2 * i + 2}) {
      if (child < heap_.size() && Below(heap_[child], heap_[least])) least = child;
    }
    if (least == i) return;
    Swap(i, least);
    i = least;
  }
}

}  // namespace brasq::cli

#pragma once
// A hash table from file offsets to values, for the lookups of one walk: open
// addressing in one block, so tens of thousands of names cost no allocation each.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/large_block.h"

namespace brasq {

template <typename Value>
class OffsetTable {
 public:
  explicit OffsetTable(std::size_t expected = 0) { Reset(expected); }

  // Empties the table for a new walk, keeping its block when the size suits.
  void Reset(std::size_t expected) {
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, 2 * expected));
    slots_.assign(size, Slot{});
    shift_ = 64 - std::countr_zero(size);
    used_ = 0;
  }

  // Gives the table's block back when it holds more than `keptBytes`; the
  // next Reset makes a new one.
  void Release(std::size_t keptBytes) {
    if (HeldBytes() > keptBytes) slots_ = {};
  }
  std::size_t HeldBytes() const { return slots_.capacity() * sizeof(Slot); }

  // Calls `visit(offset, value)` for each entry, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.key != kEmpty) visit(static_cast<std::int64_t>(slot.key), slot.value);
    }
  }

  // The value stored under `key`, default-made when it is new, and whether it is.
  // The reference holds until the next insertion.
  std::pair<Value&, bool> FindOrAdd(std::int64_t offset) {
    if (2 * (used_ + 1) > slots_.size()) Rebuild(2 * slots_.size());
    const std::uint32_t key = Key(offset);
    Slot& slot = slots_[SlotOf(key)];
    const bool added = slot.key == kEmpty;
    if (added) {
      slot.key = key;
      ++used_;
    }
    return {slot.value, added};
  }

 private:
  // Keys are valid file offsets, or such an offset plus a string's length: they
  // fit in 32 bits, which keeps the slots small and the table in cache.
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  static std::uint32_t Key(std::int64_t offset) { return static_cast<std::uint32_t>(offset); }

  struct Slot {
    std::uint32_t key = kEmpty;
    Value value{};
  };

  // The slot that holds `key`, or the empty one where it belongs.
  std::size_t SlotOf(std::uint32_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull >> shift_);
    while (slots_[i].key != kEmpty && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }

  void Rebuild(std::size_t size) {
    BlockVector<Slot> old = std::exchange(slots_, BlockVector<Slot>(size));
    shift_ = 64 - std::countr_zero(size);
    for (Slot& slot : old) {
      if (slot.key != kEmpty) slots_[SlotOf(slot.key)] = std::move(slot);
    }
  }

  BlockVector<Slot> slots_;
  std::size_t used_ = 0;
  int shift_ = 0;
};

}  // namespace brasq

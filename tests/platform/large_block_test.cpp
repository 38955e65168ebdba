// Large blocks back the loader's tables: every byte of one must be the
// caller's, from the first to the last it is said to hold, and a container
// grown through the threshold keeps what it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/large_block.h"

namespace brasq {
namespace {

TEST(LargeBlock, EveryByteAskedForIsWritableAndKept) {
  // Below the threshold, at it, past one huge page and just short of two.
  for (const std::size_t bytes : {std::size_t{100}, kLargeBlockBytes, (std::size_t{2} << 20) + 1,
                                  (std::size_t{4} << 20) - 1}) {
    SCOPED_TRACE(bytes);
    auto* const block = static_cast<unsigned char*>(AllocateBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    // All that the block is said to hold, not only what was asked for.
    const std::size_t usable = UsableBlockBytes(bytes);
    ASSERT_GE(usable, bytes);
    std::memset(block, 0xA5, usable);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    EXPECT_EQ(block[usable - 1], 0xA5);
    FreeBlock(block, bytes);
  }
}

std::uint64_t ItemAt(std::uint64_t index) { return index * 0x9E3779B97F4A7C15ull; }

TEST(LargeBlock, AVectorGrownThroughTheThresholdKeepsItsItems) {
  BlockVector<std::uint64_t> items;
  constexpr std::uint64_t kCount = 700'000;  // 5.6 MB, in blocks of every kind on the way
  for (std::uint64_t i = 0; i < kCount; ++i) items.push_back(ItemAt(i));
  ASSERT_EQ(items.size(), kCount);
  for (std::uint64_t i = 0; i < kCount; i += 997) ASSERT_EQ(items[i], ItemAt(i)) << i;
  EXPECT_EQ(items.back(), ItemAt(kCount - 1));
  items.resize(10);
  items.shrink_to_fit();
  EXPECT_EQ(items[9], ItemAt(9));
}

}  // namespace
}  // namespace brasq

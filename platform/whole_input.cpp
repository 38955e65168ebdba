/*
 * Reads a stream into one growing malloc block that is kept across calls, stopping once more than
 * `limit` bytes have come; a failed read or too large an input frees the block.
 */
#include "platform/whole_input.h"

#include <algorithm>
#include <new>

namespace brasq {
namespace {

constexpr std::size_t kFirstBlock = 64 * 1024;

}  // namespace

WholeInput::Result WholeInput::Read(ByteReader& input, std::size_t limit) {
  size_ = 0;
  for (;;) {
    // One byte past the limit tells a larger input from one of exactly the limit.
    if (size_ == capacity_) {
      // Capacity starts at 64 KiB and then doubles, capped at limit + 1: with a limit of 100, the
      // block is 101 bytes.
      const std::size_t grown = std::min(limit + 1, std::max(kFirstBlock, 2 * capacity_));
      void* moved = std::realloc(bytes_.get(), grown);
      if (!moved) throw std::bad_alloc();
      // realloc has already freed or moved the old block, so it is released here rather than freed
      // a second time.
      static_cast<void>(bytes_.release());
      bytes_.reset(static_cast<std::uint8_t*>(moved));
      capacity_ = grown;
    }
    const ReadResult got = input.Read(std::span(reinterpret_cast<char*>(bytes_.get()) + size_, capacity_ - size_));
    if (got.error) {
      Forget();
      return {Outcome::Failed, got.error};
    }
    if (got.count == 0) return {};
    size_ += got.count;
    if (size_ > limit) {
      Forget();
      return {Outcome::TooLarge, {}};
    }
  }
}

void WholeInput::Forget() {
  bytes_.reset();
  size_ = capacity_ = 0;
}

}  // namespace brasq

#pragma once
// The bytes of a stream read whole into memory, up to a limit: a larger input
// is never held, however long it goes on. Standard input read as one image and
// the members of an archive are read this way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <system_error>

#include "platform/byte_stream.h"

namespace brasq {

class WholeInput {
 public:
  enum class Outcome { Whole, Failed, TooLarge };
  struct Result {
    Outcome outcome = Outcome::Whole;
    std::error_code error;  // why the read failed (Failed)
  };

  // Reads `input` to its end. When it fails or holds more than `limit` bytes,
  // nothing is kept; reading stops at the first byte past the limit.
  Result Read(ByteReader& input, std::size_t limit);
  std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), size_}; }

 private:
  void Forget();

  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  // Grown with realloc, which moves large blocks by remapping their pages
  // rather than copying them: the peak stays near the input's size, not twice it.
  std::unique_ptr<std::uint8_t, Free> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace brasq

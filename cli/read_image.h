#pragma once
// An image that is not a file of the system, read whole into memory from a
// stream (standard input for the PATH "-"), up to a limit: a larger input is
// never held.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "analysis/load_result.h"
#include "platform/byte_stream.h"

namespace brasq::cli {

// The most bytes of standard input loaded as one image: 256 MiB.
inline constexpr std::size_t kLargestInputImage = std::size_t{256} << 20;

class InputImage {
 public:
  // Reads `input` to its end; the reason it could not, when the input failed
  // or held more than `limit` bytes (then nothing is kept).
  std::optional<LoadReason> Read(ByteReader& input, std::size_t limit);
  std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), size_}; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  // Grown with realloc, which moves large blocks by remapping their pages
  // rather than copying them: the peak stays near the input's size, not twice it.
  std::unique_ptr<std::uint8_t, Free> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace brasq::cli

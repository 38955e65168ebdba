#pragma once
// An image that is not a file of the system, read whole into memory from a
// stream (standard input for the PATH "-"), up to a limit: a larger input is
// never held.
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/load_result.h"
#include "platform/byte_stream.h"
#include "platform/whole_input.h"

namespace brasq::cli {

// The most bytes of standard input loaded as one image: 256 MiB.
inline constexpr std::size_t kLargestInputImage = std::size_t{256} << 20;

class StandardInputImage {
 public:
  // Reads `input` to its end; the reason it could not, when the input failed
  // or held more than `limit` bytes (then nothing is kept).
  std::optional<LoadReason> Read(ByteReader& input, std::size_t limit);
  std::span<const std::uint8_t> Bytes() const { return bytes_.Bytes(); }

 private:
  WholeInput bytes_;
};

}  // namespace brasq::cli

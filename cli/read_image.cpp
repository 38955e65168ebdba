/*
 * Maps how reading standard input ended to a load reason: none when it was read whole.
 */
#include "cli/read_image.h"

#include <string>

namespace brasq::cli {

std::optional<LoadReason> InputImage::Read(ByteReader& input, std::size_t limit) {
  const HeldBytes::Result read = bytes_.Read(input, limit);
  switch (read.outcome) {
    case HeldBytes::Outcome::Whole:
      return std::nullopt;
    case HeldBytes::Outcome::Failed:
      return LoadReason{ReasonCode::ReadFailed, "cannot read standard input: " + read.error.message()};
    case HeldBytes::Outcome::TooLarge:
      // TooLarge leaves the switch and gets the message below, which names the limit in bytes.
      break;
  }
  return LoadReason{ReasonCode::InputTooLarge, "standard input holds more than " + std::to_string(limit) +
                                                   " bytes, the most that is read into memory as one image"};
}

}  // namespace brasq::cli

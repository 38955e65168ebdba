/*
 * Reads one image from a stream into memory and turns a failed or oversized read into a load
 * reason.
 */
#include "cli/standard_input_image.h"

#include <string>

namespace brasq::cli {

std::optional<LoadReason> StandardInputImage::Read(ByteReader& input, std::size_t limit) {
  const WholeInput::Result read = bytes_.Read(input, limit);
  switch (read.outcome) {
    case WholeInput::Outcome::Whole:
      return std::nullopt;
    case WholeInput::Outcome::Failed:
      return LoadReason{ReasonCode::ReadFailed, "cannot read standard input: " + read.error.message()};
    // An input over the limit falls through to the InputTooLarge reason, whose message states the
    // limit in bytes.
    case WholeInput::Outcome::TooLarge:
      break;
  }
  return LoadReason{ReasonCode::InputTooLarge, "standard input holds more than " + std::to_string(limit) +
                                                   " bytes, the most that is read into memory as one image"};
}

}  // namespace brasq::cli

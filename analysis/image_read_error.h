#pragma once
#include <stdexcept>

#include "analysis/load_result.h"

namespace brasq {

// The one failure of the analysis reads: a file that cannot be opened or read,
// an invalid offset, an overlong string, a broken table rule. It always ends the
// load, which turns it into an unreadable outcome with its reason.
class ImageReadError : public std::runtime_error {
 public:
  ImageReadError(ReasonCode code, std::string detail)
      : std::runtime_error(detail), reason_{code, std::move(detail)} {}
  explicit ImageReadError(LoadReason reason) : std::runtime_error(reason.detail), reason_(std::move(reason)) {}

  const LoadReason& Reason() const { return reason_; }

 private:
  LoadReason reason_;
};

}  // namespace brasq

#pragma once
#include <stdexcept>

namespace brasq {

// The one failure of the analysis reads: an invalid offset, an overlong string,
// or a path that cannot be opened. It always ends the load.
class ImageReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brasq

#pragma once
// The user's number format, as far as the settings' number texts need it.
#include <string>

namespace brasq {

class NumberFormat {
 public:
  virtual ~NumberFormat() = default;
  // The text between the whole and the fractional digits ("." or "," and so on).
  virtual std::u16string DecimalSeparator() const = 0;
};

}  // namespace brasq

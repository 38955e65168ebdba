/*
 * A NumberFormat whose decimal separator is fixed when it is built, a full stop unless the test
 * passes another, so each test chooses the separator its number texts use.
 */
#pragma once
#include <string>

#include "platform/number_format.h"

namespace brasq::testing {

class FixedNumberFormat final : public NumberFormat {
 public:
  explicit FixedNumberFormat(std::u16string separator = u".") : separator_(std::move(separator)) {}
  std::u16string DecimalSeparator() const override { return separator_; }

 private:
  std::u16string separator_;
};

}  // namespace brasq::testing

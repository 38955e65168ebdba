#pragma once
// The number format of the current user's locale.
#include "platform/number_format.h"

namespace brasq {

class UserNumberFormat final : public NumberFormat {
 public:
  std::u16string DecimalSeparator() const override;
};

}  // namespace brasq

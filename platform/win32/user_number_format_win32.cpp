#include <windows.h>

#include "platform/win32/user_number_format.h"
#include "platform/win32/wide_text.h"

namespace brasq {

std::u16string UserNumberFormat::DecimalSeparator() const {
  // The locale's separator has at most three characters and its terminating zero.
  wchar_t separator[4] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) <= 1) return u".";
  return TextFromWide(separator);
}

}  // namespace brasq

#include "tests/win32/clipboard_text.h"

#include <windows.h>

#include "platform/win32/scoped_handles.h"

namespace brasq::testing {
namespace {

template <class Char>
std::optional<std::basic_string<Char>> ClipboardData(UINT format) {
  // The program that just wrote the clipboard may still hold it for a moment.
  const ScopedClipboard clipboard(nullptr, /*attempts=*/250);
  if (!clipboard) return std::nullopt;
  // The clipboard keeps the data; it is only read here.
  HANDLE data = ::GetClipboardData(format);
  if (!data) return std::nullopt;
  const LockedGlobal<const Char> chars(data);
  if (!chars.Get()) return std::nullopt;
  return std::basic_string<Char>(chars.Get());
}

}  // namespace

std::optional<std::wstring> ClipboardText() { return ClipboardData<wchar_t>(CF_UNICODETEXT); }
std::optional<std::string> ClipboardAnsiText() { return ClipboardData<char>(CF_TEXT); }

}  // namespace brasq::testing

#include "platform/win32/clipboard_win32.h"

#include <algorithm>

#include "platform/win32/scoped_handles.h"

namespace brasq {

void WindowClipboard::Clear() {
  if (ScopedClipboard clipboard(owner_); clipboard) ::EmptyClipboard();
}

void WindowClipboard::SetText(std::u16string_view text) {
  ScopedGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t)));
  if (!memory) return;
  {
    const LockedGlobal<char16_t> chars(memory.Get());
    if (!chars.Get()) return;
    std::copy(text.begin(), text.end(), chars.Get());
    chars.Get()[text.size()] = u'\0';
  }

  ScopedClipboard clipboard(owner_);
  if (!clipboard) return;
  // Only the clipboard's owner may put data on it, and emptying makes us the
  // owner; the text then replaces whatever was there.
  ::EmptyClipboard();
  if (::SetClipboardData(CF_UNICODETEXT, memory.Get())) memory.Release();
}

}  // namespace brasq

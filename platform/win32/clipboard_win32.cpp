#include "platform/win32/clipboard_win32.h"

#include <cstring>

#include "platform/win32/unique_gdi.h"

namespace brasq {
namespace {

// The clipboard stays open only as long as this lives.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(::OpenClipboard(owner) != 0) {}
  ~OpenedClipboard() {
    if (open_) ::CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

}  // namespace

void WindowClipboard::Clear() {
  if (OpenedClipboard clipboard(owner_); clipboard) ::EmptyClipboard();
}

void WindowClipboard::SetText(std::u16string_view text) {
  UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t)));
  if (!memory) return;
  void* bytes = ::GlobalLock(memory.get());
  if (!bytes) return;
  std::memcpy(bytes, text.data(), text.size() * sizeof(char16_t));
  static_cast<char16_t*>(bytes)[text.size()] = u'\0';
  ::GlobalUnlock(memory.get());

  OpenedClipboard clipboard(owner_);
  if (!clipboard) return;
  // Only the clipboard's owner may put data on it, and emptying makes us the
  // owner; the text then replaces whatever was there.
  ::EmptyClipboard();
  if (::SetClipboardData(CF_UNICODETEXT, memory.get())) memory.release();
}

}  // namespace brasq

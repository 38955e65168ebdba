#include "gui/event_failure.h"

#include <windows.h>

#include <string>

#include "ui/load_message.h"

namespace brasq {
namespace {

// "The action could not be completed because of an internal error".
constexpr std::u16string_view kFailedAction = u"此操作因内部错误未能完成";

// An exception's own text, read as UTF-8 (bytes that are not become U+FFFD).
std::u16string TextOf(const char* what) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, what, -1, nullptr, 0);
  if (length <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, what, -1, wide.data(), length);
  wide.pop_back();  // the terminating NUL
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace

void ReportEventFailure(MessageBoxService& messages, std::exception_ptr failure) noexcept {
  try {
    std::u16string text(kFailedAction);
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      text += u"：" + TextOf(error.what());
    } catch (...) {
      text += u"。";
    }
    messages.ShowMessage(text, kMessageTitle, MessageIcon::Stop);
  } catch (...) {
    // Not even the report could be made (no memory, no message box): the
    // window still goes on rather than unwind into the system's dispatch.
  }
}

}  // namespace brasq

#pragma once
// The two messages of a load that did not succeed: the window shows them in a
// box, the command line prints their text.
#include <string_view>

#include "analysis/load_outcome.h"
#include "platform/message_box.h"

namespace brasq {

inline constexpr std::u16string_view kMessageTitle = u"提示";
// The file is not a Visual Basic 6 image.
inline constexpr std::u16string_view kFormatMessage = u"格式错误，不是有效的VB文件";
// Anything else went wrong with the load.
inline constexpr std::u16string_view kOpenErrorMessage = u"打开文件出错";

struct LoadMessage {
  std::u16string_view text;
  MessageIcon icon;
};

// The message for a load that was rejected or unreadable.
constexpr LoadMessage MessageFor(LoadStatus status) {
  return status == LoadStatus::Rejected ? LoadMessage{kFormatMessage, MessageIcon::Stop}
                                        : LoadMessage{kOpenErrorMessage, MessageIcon::Exclamation};
}

}  // namespace brasq

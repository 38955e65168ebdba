#pragma once
// How the window shows the two messages of a load that did not succeed (their
// texts are the analysis's own, which the command line prints too).
#include <string_view>

#include "analysis/load_result.h"
#include "platform/message_box.h"

namespace brasq {

inline constexpr std::u16string_view kMessageTitle = u"提示";

struct LoadMessage {
  std::u16string_view text;
  MessageIcon icon;
};

// The message for a load that was rejected or unreadable.
constexpr LoadMessage MessageFor(LoadStatus status) {
  return {MessageText(status), status == LoadStatus::Rejected ? MessageIcon::Stop : MessageIcon::Exclamation};
}

}  // namespace brasq

#include "cli/message_recorder.h"

namespace brasq::cli {

// The title is the same for every message and says nothing a report needs.
void MessageRecorder::ShowMessage(std::u16string_view text, std::u16string_view /*title*/, MessageIcon icon) {
  text_ = text;
  icon_ = icon;
}

void MessageRecorder::Clear() {
  text_.clear();
  icon_ = MessageIcon::Exclamation;
}

}  // namespace brasq::cli

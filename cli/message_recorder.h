#pragma once
// The command line's message box: a load that fails shows exactly one message,
// which is kept here until the run has reported it for that path.
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace brasq::cli {

class MessageRecorder final : public MessageBoxService {
 public:
  void ShowMessage(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;

  // Forgets the last message, before the next load.
  void Clear();

  const std::u16string& Text() const { return text_; }
  MessageIcon Icon() const { return icon_; }

 private:
  std::u16string text_;
  MessageIcon icon_ = MessageIcon::Exclamation;
};

}  // namespace brasq::cli

#pragma once
// The modal message box with an OK button: the window shows a real one, the
// command line prints, tests record.
#include <string_view>

namespace brasq {

// Values are the message-box style bits of the icon.
enum class MessageIcon : unsigned { Stop = 16, Exclamation = 48 };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Returns once the user has dismissed the box.
  virtual void ShowMessage(std::u16string_view text, std::u16string_view title, MessageIcon icon) = 0;
};

}  // namespace brasq

#pragma once
// An exception that escapes one of Form1's events ends that event, never the
// window: the user is told in a message box, and the window goes on.
#include <exception>

#include "platform/message_box.h"

namespace brasq {

// Tells the user that an action failed and why, through `messages`.
void ReportEventFailure(MessageBoxService& messages, std::exception_ptr failure) noexcept;

}  // namespace brasq

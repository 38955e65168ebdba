#pragma once
// What the clipboard holds, read as another program would read it.
#include <optional>
#include <string>

namespace brasq::testing {

// CF_UNICODETEXT; nothing when the clipboard cannot be opened or has no text.
std::optional<std::wstring> ClipboardText();
// CF_TEXT, which Windows makes from the Unicode text in the ANSI code page.
std::optional<std::string> ClipboardAnsiText();

}  // namespace brasq::testing

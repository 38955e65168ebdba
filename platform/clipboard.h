#pragma once
// The system clipboard, as far as the copy of the list needs it. Each call
// stands alone: one that cannot reach the clipboard does nothing.
#include <string_view>

namespace brasq {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  // Puts `text` on the clipboard in the plain-text format.
  virtual void SetText(std::u16string_view text) = 0;
};

}  // namespace brasq

#pragma once
// Owned Win32 objects that the window and the clipboard hand around: each one
// is released by its owner exactly once.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace brasq {

struct FontDeleter {
  void operator()(HFONT font) const { ::DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// Memory for the clipboard: freed unless the clipboard took it over (release()).
struct GlobalDeleter {
  void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
using UniqueGlobal = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalDeleter>;

}  // namespace brasq

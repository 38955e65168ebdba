/*
 * Drains this thread's queue without waiting, dispatching every message except WM_QUIT.
 */
#include "tests/win32/pump.h"

#include <windows.h>

namespace brasq::testing {

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace brasq::testing

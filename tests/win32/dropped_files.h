#pragma once
// Files dropped on a window as the shell drops them: WM_DROPFILES with an HDROP
// that holds a DROPFILES header and the wide paths, double-NUL ended. The
// receiver finishes the drop, which frees it.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/scoped_handles.h"

namespace brasq::testing {

// A drop in global memory of this process.
ScopedGlobal MakeDrop(const std::vector<std::wstring>& paths);
// Sends a drop to `target` in this process; returns once it is handled.
void SendDrop(HWND target, const std::vector<std::wstring>& paths);
// Posts a drop to `target`, made in the memory of the target's process, which
// may be another one. False when it could not be sent.
bool PostDrop(HWND target, const std::vector<std::wstring>& paths);

}  // namespace brasq::testing

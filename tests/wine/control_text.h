#pragma once
// Reads back what the real list view and status bar of a window in this process
// show, for the Wine tests.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace brasq::testing {

using WideRows = std::vector<std::pair<std::wstring, std::wstring>>;

// Every row's text and first sub-item, in the order shown.
WideRows ListViewRows(HWND list);
// The text of a status-bar panel, counted from 1.
std::wstring StatusPanelText(HWND statusBar, int panel);

}  // namespace brasq::testing

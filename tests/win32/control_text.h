#pragma once
// Reads back what a real list view and status bar show, and clicks a list
// view's column header, in this process or another: the messages' buffers are
// made in the controls' own process, as they must be for another one.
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
// Presses and releases the mouse on the middle of column `column` (from 1) of
// the list's header.
void ClickColumnHeader(HWND list, int column);

}  // namespace brasq::testing

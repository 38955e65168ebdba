#pragma once
// Child-window ids of Form1's controls, by which tests and other processes
// find them (GetDlgItem).

namespace brasq {

inline constexpr int kOpenButtonId = 1001;
inline constexpr int kListViewId = 1002;
inline constexpr int kStatusBarId = 1003;
inline constexpr int kCopyButtonId = 1004;

}  // namespace brasq

#pragma once
// Form1 as it is created: caption, controls in tab order with their texts,
// places and sizes in twips, the list's columns and font, the status panels,
// and the texts the window shows.
#include <array>
#include <string_view>

#include "ui/twips.h"

namespace brasq::form1 {

inline constexpr std::u16string_view kCaption = u"Brasquellotherin";

// The client area at creation; start-up then sets the outer placement.
inline constexpr Twips kClientWidth = 8100;
inline constexpr Twips kClientHeight = 4845;

// Controls in tab order: the Open button cmdOpen, the list view LV1, the
// status bar SB1 (takes no focus) and the Copy button cmdCopy.
inline constexpr std::u16string_view kOpenCaption = u"打开";
inline constexpr TwipRect kOpenRect{6840, 120, 1095, 325};
inline constexpr TwipRect kListRect{0, 0, 6735, 4455};
inline constexpr Twips kStatusBarHeight = 300;
inline constexpr std::u16string_view kCopyCaption = u"复制";
inline constexpr TwipRect kCopyRect{6840, 600, 1095, 325};

struct Column {
  std::u16string_view header;
  Twips width;
};
// Both left-aligned: column 1 shows a row's text, column 2 its first sub-item.
inline constexpr std::array<Column, 2> kColumns{{{u"引用函数", 3000}, {u"库名称", 3000}}};

inline constexpr std::u16string_view kListFontName = u"宋体";
inline constexpr float kListFontPoints = 9;

// Panel 1 has a fixed width; panel 2 takes the rest of the bar, short of the room
// at the bar's right end where the size grip sits, but never less than its minimum.
inline constexpr Twips kCountPanelWidth = 2000;
inline constexpr Twips kPathPanelMinWidth = 1440;
inline constexpr Twips kSizeGripRoom = 310;

// Panel 1 shows this followed by the row count; panel 2 the loaded path.
inline constexpr std::u16string_view kCountPrefix = u"计数: ";

// The open dialog's filter: two entries, each a description and its patterns.
inline constexpr std::u16string_view kOpenFilter = u"for VB(*.exe;*.dll;*.ocx)|*.exe;*.dll;*.ocx|所有文件(*.*)|*.*";

}  // namespace brasq::form1

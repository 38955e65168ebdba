#pragma once
#include <string_view>

namespace brasq {

inline constexpr std::u16string_view kMessageTitle = u"提示";
// The file is not a Visual Basic 6 image.
inline constexpr std::u16string_view kFormatMessage = u"格式错误，不是有效的VB文件";
// Anything else went wrong with the load.
inline constexpr std::u16string_view kOpenErrorMessage = u"打开文件出错";

}  // namespace brasq

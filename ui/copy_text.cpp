#include "ui/copy_text.h"

#include <algorithm>

namespace brasq {
namespace {

constexpr std::size_t kNameFieldWidth = 50;

}  // namespace

std::u16string CopyText(const ListRows& rows) {
  std::u16string text;
  const std::size_t count = rows.Count();
  for (std::size_t position = 1; position <= count; ++position) {
    const std::u16string_view name = rows.Text(position);
    const std::size_t width = std::max(name.size() + 1, kNameFieldWidth);
    text += name;
    text.append(width - name.size(), u' ');
    text += rows.SubItem(position);
    text += u"\r\n";
  }
  return text;
}

}  // namespace brasq

/*
 * Builds the clipboard text from the list's rows in shown order, one fixed-width line per row.
 */
#include "ui/copy_text.h"

#include "record/fixed_width_row.h"

namespace brasq {

std::u16string CopyText(const ListRows& rows) {
  std::u16string text;
  const std::size_t count = rows.Count();
  // Positions are 1-based, as ListRows expects; an empty list gives empty text.
  for (std::size_t position = 1; position <= count; ++position) {
    record::AppendFixedWidthRow(text, rows.Text(position), rows.SubItem(position));
    text += u"\r\n";
  }
  return text;
}

}  // namespace brasq

#pragma once
// The list as fixed-width text for the clipboard: one line per row in the order
// shown, the row's text padded with spaces to 50 characters (or followed by one
// space when it is that long or longer), the first sub-item, CR LF.
#include <string>

#include "ui/list_rows.h"

namespace brasq {

std::u16string CopyText(const ListRows& rows);

}  // namespace brasq

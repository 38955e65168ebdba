#pragma once
// The list view LV1 as the window's logic drives it. The rows live in the
// logic's own model and the control asks for the texts it draws (owner data), so
// a fill of tens of thousands of rows is one call instead of one per row.
#include <cstddef>

namespace brasq {

class ListViewDisplay {
 public:
  virtual ~ListViewDisplay() = default;
  // The model now holds `count` new rows: draw them anew from the top.
  virtual void ShowRows(std::size_t count) = 0;
  // The same rows in a new order: redraw them where the list stands.
  virtual void RedrawRows() = 0;
};

}  // namespace brasq

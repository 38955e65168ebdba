#pragma once
// The rows of the list view LV1 and its sort properties, kept by the program
// itself; the control only draws them. Rows are addressed by their 1-based
// position in the order shown.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/name_text.h"

namespace brasq {

enum class SortOrder : int { Ascending = 0, Descending = 1 };

class ListRows {
 public:
  void Clear() { rows_.clear(); }
  // Adds a row with `text` and an empty first sub-item at the end, or at its
  // sorted place while Sorted is true. Returns its position.
  // Texts are shared with the analysis, not copied.
  std::size_t Add(NameText text);
  void SetSubItem(std::size_t position, NameText text);

  std::size_t Count() const { return rows_.size(); }
  std::u16string_view Text(std::size_t position) const { return rows_.at(position - 1).text; }
  std::u16string_view SubItem(std::size_t position) const { return rows_.at(position - 1).subItem; }

  // The 0-based column to sort by: 0 the text, 1 the first sub-item. Any other
  // column has no texts, so sorting by it changes nothing.
  std::int16_t SortKey() const { return sortKey_; }
  void SetSortKey(std::int16_t key);
  SortOrder GetSortOrder() const { return sortOrder_; }
  void SetSortOrder(SortOrder order);
  // Setting Sorted to true sorts at once, and while it stays true every change
  // keeps the rows sorted. Setting it to false leaves the rows as they are.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);

 private:
  struct Row {
    NameText text;
    NameText subItem;
  };
  std::u16string_view Column(const Row& row) const;
  bool Before(const Row& a, const Row& b) const;
  void SortNow();
  // Moves the row at `index` to its sorted place among the others; returns it.
  std::size_t Resettle(std::size_t index);

  std::vector<Row> rows_;
  std::int16_t sortKey_ = 0;
  SortOrder sortOrder_ = SortOrder::Ascending;
  bool sorted_ = false;
};

// The order the list sorts by: case-insensitive for ASCII letters, otherwise by
// character code. The same on every system and cheap enough for tens of
// thousands of rows.
bool TextLess(std::u16string_view a, std::u16string_view b);

}  // namespace brasq

#pragma once
// The rows of the list view LV1 and its sort properties, kept by the program
// itself; the control only draws them. Rows are addressed by their 1-based
// position in the order shown.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/name_text.h"

namespace brasq {

enum class SortOrder : int { Ascending = 0, Descending = 1 };

class ListRows {
 public:
  void Clear() {
    rows_.clear();
    shown_.clear();
  }
  // Adds a row with `text` and an empty first sub-item at the end, or at its
  // sorted place while Sorted is true. Returns its position.
  // Texts are shared, not copied.
  std::size_t Add(NameText text);
  void SetSubItem(std::size_t position, NameText text);

  std::size_t Count() const { return shown_.size(); }
  std::u16string_view Text(std::size_t position) const { return At(position).text; }
  std::u16string_view SubItem(std::size_t position) const { return At(position).subItem; }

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
  const Row& At(std::size_t position) const { return rows_[shown_.at(position - 1)]; }
  Row& At(std::size_t position) { return rows_[shown_.at(position - 1)]; }
  std::u16string_view Column(const Row& row) const;
  bool Before(const Row& a, const Row& b) const;
  void SortNow();
  // Moves the row shown at `index` to its sorted place among the others;
  // returns its new index.
  std::size_t Resettle(std::size_t index);

  // The rows in the order they were added, and the order they are shown in
  // (indices into rows_).
  std::vector<Row> rows_;
  std::vector<std::size_t> shown_;
  std::int16_t sortKey_ = 0;
  SortOrder sortOrder_ = SortOrder::Ascending;
  bool sorted_ = false;
};

// The order the list sorts by: case-insensitive for ASCII letters, otherwise by
// character code. The same on every system and cheap enough for tens of
// thousands of rows.
bool TextLess(std::u16string_view a, std::u16string_view b);

}  // namespace brasq

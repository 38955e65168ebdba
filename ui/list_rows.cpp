#include "ui/list_rows.h"

#include <algorithm>

namespace brasq {
namespace {

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

bool TextLess(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return Folded(x) < Folded(y); });
}

std::u16string_view ListRows::Column(const Row& row) const {
  switch (sortKey_) {
    case 0: return row.text;
    case 1: return row.subItem;
    default: return {};
  }
}

bool ListRows::Before(const Row& a, const Row& b) const {
  return sortOrder_ == SortOrder::Ascending ? TextLess(Column(a), Column(b)) : TextLess(Column(b), Column(a));
}

void ListRows::SortNow() {
  // Stable, so rows with equal keys keep the order they had.
  std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) { return Before(a, b); });
}

std::size_t ListRows::Resettle(std::size_t index) {
  Row row = std::move(rows_[index]);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  const auto at = std::upper_bound(rows_.begin(), rows_.end(), row,
                                   [this](const Row& a, const Row& b) { return Before(a, b); });
  return static_cast<std::size_t>(rows_.insert(at, std::move(row)) - rows_.begin());
}

std::size_t ListRows::Add(NameText text) {
  rows_.push_back({std::move(text), {}});
  const std::size_t index = sorted_ ? Resettle(rows_.size() - 1) : rows_.size() - 1;
  return index + 1;
}

void ListRows::SetSubItem(std::size_t position, NameText text) {
  rows_.at(position - 1).subItem = std::move(text);
  if (sorted_ && sortKey_ == 1) Resettle(position - 1);
}

void ListRows::SetSortKey(std::int16_t key) {
  sortKey_ = key;
  if (sorted_) SortNow();
}

void ListRows::SetSortOrder(SortOrder order) {
  sortOrder_ = order;
  if (sorted_) SortNow();
}

void ListRows::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (sorted_) SortNow();
}

}  // namespace brasq

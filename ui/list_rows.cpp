#include "ui/list_rows.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace brasq {
namespace {

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Appends the folded text as bytes, high byte first, so that byte order is
// TextLess's order and a comparison is one memcmp.
void AppendSortBytes(std::u16string_view text, std::string& bytes) {
  for (const char16_t c : text) {
    const char16_t folded = Folded(c);
    bytes.push_back(static_cast<char>(folded >> 8));
    bytes.push_back(static_cast<char>(folded & 0xFF));
  }
}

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
  // Each key is folded once, into one buffer, rather than at every comparison,
  // and only the order of the rows is sorted, never the rows themselves: tens
  // of thousands of rows take a few ms.
  std::string bytes;
  std::vector<std::size_t> ends;
  ends.reserve(rows_.size());
  for (const Row& row : rows_) {
    AppendSortBytes(Column(row), bytes);
    ends.push_back(bytes.size());
  }
  std::vector<std::string_view> keys;
  keys.reserve(rows_.size());
  for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) {
    keys.emplace_back(bytes.data() + start, ends[i] - start);
  }
  const bool ascending = sortOrder_ == SortOrder::Ascending;
  // Stable, so rows with equal keys keep the order they had.
  std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
    return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
  });
}

std::size_t ListRows::Resettle(std::size_t index) {
  const std::size_t row = shown_[index];
  shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(index));
  const auto at = std::upper_bound(shown_.begin(), shown_.end(), row,
                                   [this](std::size_t a, std::size_t b) { return Before(rows_[a], rows_[b]); });
  return static_cast<std::size_t>(shown_.insert(at, row) - shown_.begin());
}

std::size_t ListRows::Add(NameText text) {
  rows_.push_back({std::move(text), {}});
  shown_.push_back(rows_.size() - 1);
  const std::size_t index = sorted_ ? Resettle(shown_.size() - 1) : shown_.size() - 1;
  return index + 1;
}

void ListRows::SetSubItem(std::size_t position, NameText text) {
  At(position).subItem = std::move(text);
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

/*
 * Defines FormBench::Rows, which reads Form1's list back, and U16, which widens ASCII to UTF-16.
 */
#include "tests/ui/fakes.h"

namespace brasq::testing {

std::vector<std::pair<std::u16string, std::u16string>> FormBench::Rows() const {
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  // Positions are 1-based, running 1 to Count.
  for (std::size_t i = 1; i <= form.LV1().Count(); ++i) rows.emplace_back(form.LV1().Text(i), form.LV1().SubItem(i));
  return rows;
}

// Widens each byte to one unit, which holds only for ASCII input.
std::u16string U16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace brasq::testing

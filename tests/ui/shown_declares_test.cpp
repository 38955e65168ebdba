#include "ui/shown_declares.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace brasq {
namespace {

using namespace std::string_literals;

TEST(ShownDeclares, EachNameIsItsBytesOneCharacterEach) {
  const std::string storage = "GetTickCount\0kernel32.dll\0\xE9t\xE9\0x.dll"s;
  const std::string_view all(storage);
  const std::vector<Declare> declares = {
      {all.substr(0, 12), all.substr(13, 12)},
      {all.substr(3, 9), all.substr(13, 8)},  // suffixes and prefixes of stored names
      {all.substr(26, 3), all.substr(30, 5)},
      {all.substr(29, 0), all.substr(30, 1)},
  };
  const std::vector<ShownDeclare> shown = ShownDeclares(declares);
  ASSERT_EQ(shown.size(), declares.size());
  for (std::size_t i = 0; i < declares.size(); ++i) {
    EXPECT_EQ(shown[i].function.view(), TextFromBytes(declares[i].function)) << i;
    EXPECT_EQ(shown[i].library.view(), TextFromBytes(declares[i].library)) << i;
  }
}

// A hostile table points tens of thousands of entries into one long name: the
// window widens that name once and every row shares it.
TEST(ShownDeclares, NamesThatEndTogetherShareOneText) {
  const std::string name(32'765, 'n');
  std::vector<Declare> declares;
  for (std::size_t i = 0; i < 32'768; ++i) declares.push_back({std::string_view(name).substr(i % name.size()), name});
  const std::vector<ShownDeclare> shown = ShownDeclares(declares);
  std::set<const char16_t*> ends;
  for (const ShownDeclare& row : shown) {
    ends.insert(row.function.view().data() + row.function.size());
    ends.insert(row.library.view().data() + row.library.size());
  }
  EXPECT_EQ(ends.size(), 1u);
  EXPECT_EQ(shown[5].function.size(), name.size() - 5);
}

}  // namespace
}  // namespace brasq

#include "shell/quoted_exe_path.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/shell/fake_registry.h"

namespace brasq {
namespace {

using testing::FakeRegistry;

// A path of exactly `length` characters, ending in the program's name.
std::u16string PathOfLength(std::size_t length) {
  const std::u16string name = u"\\Brasquellotherin.exe";
  return u"C:" + std::u16string(length - 2 - name.size(), u'd') + name;
}

struct PathCase {
  const char* name;
  std::size_t length;
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
};

class QuotedExePathLengthTest : public ::testing::TestWithParam<PathCase> {};

// 259 characters fit the first buffer of 260 with their zero; 260 fill it and
// are cut, so the buffer must grow, as for anything longer.
TEST_P(QuotedExePathLengthTest, ReadsThePathWhole) {
  FakeRegistry registry;
  registry.modulePath = PathOfLength(GetParam().length);
  EXPECT_EQ(QuotedExePath(registry), u"\"" + registry.modulePath + u"\"");
}

INSTANTIATE_TEST_SUITE_P(Lengths, QuotedExePathLengthTest,
                         ::testing::Values(PathCase{"Short", 30}, PathCase{"JustFits", 259},
                                           PathCase{"FillsFirstBuffer", 260}, PathCase{"Long", 1000},
                                           PathCase{"LongestWindowsPath", 32767}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuotedExePathTest, NoResultWhenThePathCannotBeReadWhole) {
  FakeRegistry registry;
  registry.modulePath = PathOfLength(40000);
  EXPECT_EQ(QuotedExePath(registry), std::nullopt);
}

TEST(QuotedExePathTest, NoResultWhenTheCallFails) {
  FakeRegistry registry;
  registry.modulePath.clear();
  EXPECT_EQ(QuotedExePath(registry), std::nullopt);
}

}  // namespace
}  // namespace brasq

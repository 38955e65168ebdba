#include "ui/command_line.h"

#include <gtest/gtest.h>

#include "tests/shell/fake_registry.h"
#include "tests/ui/path_literal.h"

namespace brasq {
namespace {

using testing::PathOf;

struct CommandLineCase {
  std::u16string_view commandLine;
  std::u16string_view arguments;
};

TEST(CommandLineTest, ArgumentsAreEverythingBehindTheProgramName) {
  const CommandLineCase cases[] = {
      {u"Brasquellotherin.exe", u""},
      {u"\"C:\\Program Files\\Brasquellotherin.exe\"", u""},
      {u"Brasquellotherin.exe file.exe", u"file.exe"},
      // As Explorer runs the verb's command: quoted program, then the path.
      {u"\"C:\\Program Files\\Brasquellotherin.exe\" C:\\My Files\\a b.dll", u"C:\\My Files\\a b.dll"},
      {u"\"C:\\Program Files\\Brasquellotherin.exe\" \"C:\\My Files\\a.ocx\"  ", u"\"C:\\My Files\\a.ocx\"  "},
      // A quote inside the name only toggles: the space after it is still part of the name.
      {u"C:\\\"Program Files\"\\Brasquellotherin.exe x.exe", u"x.exe"},
      // The blanks that separate the name go, tabs included; the rest stays whole.
      {u"Brasquellotherin.exe \t  a.exe b.exe ", u"a.exe b.exe "},
      {u"Brasquellotherin.exe   ", u""},
      {u"Brasquellotherin.exe D:\\工具\\ελ.exe", u"D:\\工具\\ελ.exe"},
      {u"", u""},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(testing::Printable(c.commandLine));
    const PathText commandLine = PathOf(c.commandLine);
    EXPECT_EQ(PathText(ArgumentsBehindProgramName(commandLine)), PathOf(c.arguments));
  }
}

}  // namespace
}  // namespace brasq

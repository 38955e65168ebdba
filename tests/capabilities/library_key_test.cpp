// Library names as the Windows loader finds them: a declare's library matches a
// rule's however its name is padded, pathed or cased.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capabilities/matcher.h"
#include "capabilities/name_key.h"
#include "tests/capabilities/rule_builders.h"

namespace brasq::capabilities {
namespace {

using namespace testing;

// LowerInto fills `lowered` first and LibraryKey is given that lowered form, so every case below
// shows the key of a name already in lower case.
std::string KeyOf(std::string_view name) {
  std::string lowered;
  LowerInto(name, lowered);
  return std::string(LibraryKey(lowered));
}

// Trailing spaces and dots go, anything up to the last slash or backslash goes, and one trailing
// ".dll" is dropped. So "kernel32.dll.dll" keeps "kernel32.dll", while ".drv" and ".dllx" stay. A
// name with nothing left, as ".." or "c:\\", has the empty key.
TEST(LibraryKeyTest, IsTheNameTheLoaderLooksUp) {
  const std::pair<const char*, const char*> cases[] = {
      {"ws2_32", "ws2_32"},
      {"WS2_32.DLL", "ws2_32"},
      {"ws2_32.dll    ", "ws2_32"},
      {"ws2_32.dll. .", "ws2_32"},
      {"ws2_32    .dll", "ws2_32"},  // a padded name without a dot, ".dll" appended by the image reader
      {"C:\\WINDOWS\\system32\\ws2_32.dll", "ws2_32"},
      {"c:/windows/system32/WS2_32.dll ", "ws2_32"},
      {"..\\lib\\ws2_32", "ws2_32"},
      {"kernel32.drv", "kernel32.drv"},
      {"kernel32.dll.dll", "kernel32.dll"},
      {"my lib.dll", "my lib"},
      {"ws2_32.dllx", "ws2_32.dllx"},
      {"..", ""},
      {"c:\\", ""},
      {"", ""},
  };
  // The name is printed in quotes so that trailing spaces show in a failure.
  for (const auto& [name, key] : cases) EXPECT_EQ(KeyOf(name), key) << "'" << name << "'";
}

TEST(LibraryKeyTest, PaddedAndPathedNamesMatchLibraryQualifiedLeaves) {
  std::vector<Rule> rules;
  rules.push_back(MakeRule("connect", Api("ws2_32.dll.connect")));
  rules.push_back(MakeRule("any of ws2_32", Library("WS2_32")));
  rules.push_back(MakeRule("pathed in the rule", Api("C:\\Windows\\System32\\ws2_32.send")));
  auto compiled = RuleSet::Compile(std::move(rules));
  ASSERT_TRUE(std::holds_alternative<RuleSet>(compiled)) << std::get<RuleError>(compiled).Message();
  Matcher matcher(std::get<RuleSet>(compiled));
  struct Case {
    const char* library;
    bool matches;
  };
  // The last three keep apart: another extension, a longer stem, and a trailing backslash that
  // leaves nothing after it, as "c:\\" above does.
  const Case cases[] = {
      {"ws2_32.dll    ", true},
      {"C:\\WINDOWS\\system32\\ws2_32.dll", true},
      {"/usr/lib/WS2_32.DLL.", true},
      {"ws2_32 .dll", true},
      {"ws2_32.drv", false},
      {"xws2_32.dll", false},
      {"ws2_32\\", false},
  };
  for (const Case& c : cases) {
    const std::string library = c.library;
    // Both declares share the library under test, so each rule meets the function it names
    // together with that library.
    const Declare declares[] = {{"connect", library}, {"send", library}};
    const auto found = matcher.Match(declares);
    for (const char* rule : {"connect", "any of ws2_32", "pathed in the rule"}) {
      EXPECT_EQ(Find(found, rule) != nullptr, c.matches) << rule << " on '" << c.library << "'";
    }
  }
}

}  // namespace
}  // namespace brasq::capabilities

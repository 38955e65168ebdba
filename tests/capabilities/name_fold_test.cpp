// The form rule names are compared in: names a record would show alike have
// one form, names that differ otherwise keep theirs apart.
#include "capabilities/name_fold.h"

#include <gtest/gtest.h>

namespace brasq::capabilities {
namespace {

// Each pair must fold to one form: ASCII letters lose their case, and composed letters, separate
// marks, marks of different classes in either order, and Hangul syllables all come to one
// sequence.
TEST(NameFold, NamesThatLookAlikeHaveOneForm) {
  const struct {
    const char* what;
    const char* a;
    const char* b;
  } alike[] = {
      {"ASCII case", "Check For A Debugger", "check for a debugger"},
      {"a composed letter and its parts", "caf\xC3\xA9", "cafe\xCC\x81"},
      {"case and composition together", "CAF\xC3\xA9", "cafe\xCC\x81"},
      {"two marks in either order", "a\xCC\xA3\xCC\x87", "a\xCC\x87\xCC\xA3"},
      {"a precomposed letter with two marks", "\xE1\xBA\xA1\xCC\x87", "a\xCC\x87\xCC\xA3"},
      {"a Hangul syllable and its letters", "\xEA\xB0\x81", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"},
      {"a Hangul syllable without a final", "\xEA\xB0\x80", "\xE1\x84\x80\xE1\x85\xA1"},
  };
  for (const auto& c : alike) EXPECT_EQ(NameFold(c.a), NameFold(c.b)) << c.what;

  // Only ASCII case is folded, so non-ASCII capitals stay apart. Marks of one class keep their
  // order, since canonical ordering only swaps marks of different classes, and a mark is never
  // dropped.
  const struct {
    const char* what;
    const char* a;
    const char* b;
  } apart[] = {
      {"another letter", "check for a debugger", "check for a debuggers"},
      {"non-ASCII case, which the records show", "\xC3\x89", "\xC3\xA9"},
      {"a mark and none", "cafe\xCC\x81", "cafe"},
      {"two marks of one class in either order", "a\xCC\x81\xCC\x80", "a\xCC\x80\xCC\x81"},
  };
  for (const auto& c : apart) EXPECT_NE(NameFold(c.a), NameFold(c.b)) << c.what;
}

}  // namespace
}  // namespace brasq::capabilities

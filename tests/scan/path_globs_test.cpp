#include "scan/path_globs.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace brasq::scan {
namespace {

PathGlobs Globs(const std::vector<std::string>& patterns) {
  std::variant<PathGlobs, std::string> parsed = PathGlobs::Parse(patterns);
  if (const std::string* error = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *error;
  return std::get<PathGlobs>(std::move(parsed));
}

enum class Kind { File, Folder, Listed, ListedFolder };

struct GlobCase {
  std::vector<std::string> patterns;
  const char* path;
  Kind kind;
  bool taken;
};

TEST(PathGlobsTest, TheLastMatchingPatternDecides) {
  const GlobCase cases[] = {
      // No pattern takes everything.
      {{}, "a/b.tsv", Kind::File, true},
      // Negated patterns only leave out; a name pattern matches at any depth.
      {{"!*.tsv"}, "notes.tsv", Kind::File, false},
      {{"!*.tsv"}, "deep/er/notes.tsv", Kind::File, false},
      {{"!*.tsv"}, "sample.exe", Kind::File, true},
      {{"!*.tsv"}, "sample.tsv.exe", Kind::File, true},
      // A pattern that takes makes the others left out.
      {{"*.exe"}, "x/sample.exe", Kind::File, true},
      {{"*.exe"}, "x/sample.dll", Kind::File, false},
      {{"*.exe", "*.ocx"}, "x.ocx", Kind::File, true},
      // The last match wins, either way round.
      {{"*.exe", "!bad*"}, "bad1.exe", Kind::File, false},
      {{"!bad*", "*.exe"}, "bad1.exe", Kind::File, true},
      // `*` and `?` stay within a name; `**` crosses folders.
      {{"a/*.exe"}, "a/x.exe", Kind::File, true},
      {{"a/*.exe"}, "a/b/x.exe", Kind::File, false},
      {{"a/**/x.exe"}, "a/x.exe", Kind::File, true},
      {{"a/**/x.exe"}, "a/b/c/x.exe", Kind::File, true},
      {{"**/x.exe"}, "x.exe", Kind::File, true},
      {{"a/**"}, "a/b/c", Kind::File, true},
      {{"a/**"}, "b/a/c", Kind::File, false},
      {{"?.exe"}, "ab.exe", Kind::File, false},
      {{"?.exe"}, "\xC3\xA9.exe", Kind::File, true},  // one character, two bytes
      {{"a?b"}, "a/b", Kind::File, false},
      {{"a**b"}, "axyb", Kind::File, true},  // not a whole name: as `*`
      {{"a**b"}, "ax/yb", Kind::File, false},
      // A '/' anchors to the folder walked; a leading one only anchors.
      {{"/top.exe"}, "top.exe", Kind::File, true},
      {{"/top.exe"}, "sub/top.exe", Kind::File, false},
      {{"sub/top.exe"}, "x/sub/top.exe", Kind::File, false},
      // Classes, negated classes, ranges and escapes.
      {{"[ab].exe"}, "b.exe", Kind::File, true},
      {{"[ab].exe"}, "c.exe", Kind::File, false},
      {{"[!ab].exe"}, "c.exe", Kind::File, true},
      {{"[^ab].exe"}, "a.exe", Kind::File, false},
      {{"x[0-9].exe"}, "x7.exe", Kind::File, true},
      {{"x[0-9].exe"}, "xa.exe", Kind::File, false},
      {{"[]]"}, "]", Kind::File, true},
      {{"\\*.exe"}, "*.exe", Kind::File, true},
      {{"\\*.exe"}, "a.exe", Kind::File, false},
      {{"\\!x"}, "!x", Kind::File, true},
      // Case counts, as in the file names of a POSIX system.
      {{"*.EXE"}, "a.exe", Kind::File, false},
      // Bytes that are not UTF-8 are themselves, matched by `*` and `?`.
      {{"*.exe"}, "\xFF\xFE.exe", Kind::File, true},
      {{"?.exe"}, "\xFF.exe", Kind::File, true},
      // Folders: a negated pattern keeps a walk out; one that takes never does.
      {{"!build"}, "build", Kind::Folder, false},
      {{"!build/"}, "x/build", Kind::Folder, false},
      {{"!build/"}, "build", Kind::File, true},  // '/' last: folders only
      {{"*.exe"}, "samples", Kind::Folder, true},
      {{"!*.tsv"}, "x.tsv", Kind::Folder, false},
      // A listed path is left out when a folder on its way is.
      {{"!build/"}, "build/x.exe", Kind::Listed, false},
      {{"!build/"}, "a/build/x.exe", Kind::Listed, false},
      {{"!build/"}, "builder/x.exe", Kind::Listed, true},
      {{"*.exe", "!old/"}, "new/x.exe", Kind::Listed, true},
      {{"*.exe"}, "samples", Kind::ListedFolder, true},
      {{"!old/"}, "x/old", Kind::ListedFolder, false},
      {{"!old/"}, "old/x", Kind::ListedFolder, false},
  };
  for (const GlobCase& c : cases) {
    std::string shown;
    for (const std::string& pattern : c.patterns) shown += "'" + pattern + "' ";
    SCOPED_TRACE(shown + "on " + c.path);
    const PathGlobs globs = Globs(c.patterns);
    const bool taken = c.kind == Kind::File     ? globs.TakesFile(c.path)
                       : c.kind == Kind::Folder ? globs.EntersFolder(c.path)
                       : c.kind == Kind::Listed ? globs.TakesListedFile(c.path)
                                                : globs.EntersListedFolder(c.path);
    EXPECT_EQ(taken, c.taken);
  }
}

TEST(PathGlobsTest, PatternsThatCannotBeOneAreNamed) {
  const struct {
    std::vector<std::string> patterns;
    std::string error;
  } cases[] = {
      {{"a[b"}, "--glob 'a[b': a '[' is not closed"},
      {{"[z-a]"}, "--glob '[z-a]': a class's range runs backwards"},
      {{"x\\"}, "--glob 'x\\': ends in a lone '\\'"},
      {{"!"}, "--glob '!': matches nothing"},
      {{"/"}, "--glob '/': matches nothing"},
      {{std::string(kLongestGlob + 1, 'a')}, "--glob '" + std::string(40, 'a') + "...': longer than 1024 bytes"},
      {std::vector<std::string>(kMostGlobs + 1, "*"), "--glob: at most 256 patterns"},
  };
  for (const auto& c : cases) {
    std::variant<PathGlobs, std::string> parsed = PathGlobs::Parse(c.patterns);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.error;
    EXPECT_EQ(std::get<std::string>(parsed), c.error);
  }
}

// A pattern of many stars against a long name that almost matches costs its
// length times the name's, not a backtracking search's exponent.
TEST(PathGlobsTest, StarsDoNotBacktrack) {
  std::string pattern;
  for (int i = 0; i < 100; ++i) pattern += "*a";
  pattern += "b";
  const PathGlobs globs = Globs({pattern});
  EXPECT_FALSE(globs.TakesFile(std::string(4000, 'a')));
  EXPECT_TRUE(globs.TakesFile(std::string(4000, 'a') + "b"));
}

TEST(PathGlobsTest, PathsAreSpelledAsPatternsSeeThem) {
  EXPECT_EQ(GlobbedPath(PathText{PathChar('.'), PathChar('/'), PathChar('a'), PathChar('/'), PathChar('b')}), "a/b");
  EXPECT_EQ(GlobbedPath(PathText{PathChar('/'), PathChar('/'), PathChar('x')}), "x");
  EXPECT_EQ(GlobbedPath(PathText{PathChar('.'), PathChar('/'), PathChar('.'), PathChar('/'), PathChar('y')}), "y");
}

}  // namespace
}  // namespace brasq::scan

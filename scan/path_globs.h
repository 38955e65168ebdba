#pragma once
// Which paths of a folder walk or a path list a run takes (`--glob`, Python's
// `glob=`), as ripgrep's and git's ignore patterns choose: real folders hold
// notes, scripts and unpacked tools beside the samples.
//
// A pattern is matched against a path relative to the folder walked (a list's
// path as written, without a leading "./" or "/"), its separators '/'. A
// pattern without a '/' matches the last name at any depth; one with a '/' (a
// leading one only anchors it) matches the whole relative path. `*` and `?`
// stay within one name, `**` as a whole name matches any number of folders,
// `[a-z]` and `[!a-z]` are classes, `\` takes the next character as it is. A
// pattern ending in '/' matches folders only. "!" first negates a pattern.
//
// The last pattern that matches a path decides: taken, or left out when it is
// negated. A path no pattern matches is taken unless some pattern is not
// negated (then only what such a pattern matches is taken). A folder is left
// unwalked only when its last match is negated, so that a pattern for files
// never hides the folders they lie in.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/path_text.h"

namespace brasq::scan {

// The most patterns a run takes, and the longest one in bytes: matching costs
// the pattern's length times the path's, for every path.
inline constexpr std::size_t kMostGlobs = 256;
inline constexpr std::size_t kLongestGlob = 1024;

class PathGlobs {
 public:
  // Parses each pattern (UTF-8). The error, when one cannot be a pattern,
  // names it under `given`, the option that gave them: "GIVEN 'PATTERN': WHAT".
  static std::variant<PathGlobs, std::string> Parse(std::span<const std::string> patterns,
                                                    std::string_view given = "--glob");

  bool Empty() const { return globs_.empty(); }
  // Whether a file (or a listed path) at `relative` is taken.
  bool TakesFile(std::string_view relative) const;
  // Whether a walk goes into the folder at `relative`.
  bool EntersFolder(std::string_view relative) const;
  // The same for a listed path: it is left out, too, when a folder on its way is.
  bool TakesListedFile(std::string_view relative) const;
  bool EntersListedFolder(std::string_view relative) const;

 private:
  // One pattern, as matched against the characters of a path (code points; a
  // byte that is not UTF-8 stands for itself): its pieces in order.
  struct Piece {
    // AnyRun: `*`, within a name. AnyFolders: a leading or inner `**/`, that
    // is nothing or anything up to a '/'. AnyPath: a final `/**`'s `**`.
    enum class Kind { Literal, AnyOne, AnyRun, AnyFolders, AnyPath, Class } kind = Kind::Literal;
    char32_t literal = 0;
    bool negatedClass = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // of a class, each first to last
  };
  struct Glob {
    std::vector<Piece> pieces;
    bool negated = false;
    bool foldersOnly = false;
  };

  static std::variant<Glob, std::string> ParseOne(std::string_view pattern);
  static bool Matches(const Glob& glob, std::u32string_view path);
  // The decision of the last pattern that matches: +1 taken, -1 left out, 0 none matched.
  int LastMatch(std::string_view relative, bool folder) const;
  // Whether every folder on the way to `relative` would be walked into.
  bool EntersFoldersOnTheWay(std::string_view relative) const;

  std::vector<Glob> globs_;
  bool anyTaking_ = false;  // some pattern is not negated
};

// `path` as patterns see it: UTF-8, separators '/', without a leading "./" or '/'.
std::string GlobbedPath(PathView path);

}  // namespace brasq::scan

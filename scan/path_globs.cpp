/*
 * Compiles glob patterns into lists of pieces and matches relative paths against them. Parse
 * enforces the count and length limits and calls ParseOne on each pattern. ParseOne decodes the
 * pattern into code points with Characters, removes a leading '!' and a final '/', and turns each
 * character into a literal, wildcard or class piece. TakesFile and EntersFolder go through
 * LastMatch, which tries the patterns from last to first and runs Matches, a state-set simulation,
 * over the decoded path. The listed-path checks also test every folder prefix, and GlobbedPath
 * puts a path into the form the patterns are matched against.
 */
#include "scan/path_globs.h"

#include <algorithm>
#include <filesystem>

#include "platform/path_utf8.h"

namespace brasq::scan {

namespace {

// The characters of `text`: code points where it is UTF-8, and a byte that is
// not stands for itself as a lone low surrogate (U+DC80 to U+DCFF), which no
// UTF-8 decodes to, so no byte ever matches a character it is not.
std::u32string Characters(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the sequence length. C0, C1 and F5 to FF are never valid leads, so they
    // get length 0 and are treated as invalid.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                       : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                        : 0;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // A sequence cut short by the end of the text is invalid.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    valid = valid && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
            !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.push_back(code);
      i += length;
    } else {
      // Only the lead byte is replaced, and decoding resumes at the next byte. For example, E2 28
      // A1 becomes U+DCE2, '(' and U+DCA1.
      out.push_back(0xDC00 + lead);
      ++i;
    }
  }
  return out;
}

std::string Quoted(std::string_view given, std::string_view pattern, std::string_view what) {
  return std::string(given) + " '" + std::string(pattern) + "': " + std::string(what);
}

}  // namespace

std::variant<PathGlobs, std::string> PathGlobs::Parse(std::span<const std::string> patterns,
                                                      std::string_view given) {
  if (patterns.size() > kMostGlobs) return std::string(given) + ": at most " + std::to_string(kMostGlobs) + " patterns";
  PathGlobs globs;
  for (const std::string& pattern : patterns) {
    if (pattern.size() > kLongestGlob) {
      // Only the first 40 bytes of an overlong pattern are quoted in the message.
      return Quoted(given, pattern.substr(0, 40) + "...", "longer than " + std::to_string(kLongestGlob) + " bytes");
    }
    std::variant<Glob, std::string> glob = ParseOne(pattern);
    if (std::string* error = std::get_if<std::string>(&glob)) return Quoted(given, pattern, *error);
    // Whether any pattern is not negated decides, in TakesFile, what happens to paths that no
    // pattern matches.
    globs.anyTaking_ = globs.anyTaking_ || !std::get<Glob>(glob).negated;
    globs.globs_.push_back(std::move(std::get<Glob>(glob)));
  }
  return globs;
}

std::variant<PathGlobs::Glob, std::string> PathGlobs::ParseOne(std::string_view pattern) {
  Glob glob;
  std::u32string text = Characters(pattern);
  // The '!' is taken before the final '/', so "!build/" is a negated pattern for folders only.
  if (!text.empty() && text.front() == U'!') {
    glob.negated = true;
    text.erase(0, 1);
  }
  // A final '/' asks for folders, unless a '\\' takes it as it is.
  if (!text.empty() && text.back() == U'/') {
    std::size_t backslashes = 0;
    while (backslashes + 1 < text.size() && text[text.size() - 2 - backslashes] == U'\\') ++backslashes;
    glob.foldersOnly = backslashes % 2 == 0;
  }
  if (glob.foldersOnly) text.pop_back();
  // Patterns such as "!", "/" or "!/" are left with no characters and are rejected.
  if (text.empty()) return std::string("matches nothing");

  // Without a '/' the pattern matches a name at any depth; with one, the
  // whole path, from the folder walked.
  bool anchored = false;
  // The loop steps over the character after each '\\', so an escaped '/' does not anchor the
  // pattern.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\\') {
      ++i;
    } else if (text[i] == U'/') {
      anchored = true;
    }
  }
  // Only one leading '/' is removed.
  if (anchored && text.front() == U'/') text.erase(0, 1);
  if (!anchored) {
    Piece anyFolders;
    anyFolders.kind = Piece::Kind::AnyFolders;
    glob.pieces.push_back(std::move(anyFolders));
  }

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    Piece piece;
    if (c == U'\\') {
      if (++i == text.size()) return std::string("ends in a lone '\\'");
      piece.literal = text[i];
    } else if (c == U'?') {
      piece.kind = Piece::Kind::AnyOne;
    } else if (c == U'*') {
      std::size_t run = 1;
      while (i + run < text.size() && text[i + run] == U'*') ++run;
      // A star run fills a whole name when it sits between the start or a '/' and the end or a
      // '/'.
      const bool wholeName = (i == 0 || text[i - 1] == U'/') && (i + run == text.size() || text[i + run] == U'/');
      i += run - 1;
      if (run >= 2 && wholeName && i + 1 < text.size()) {
        piece.kind = Piece::Kind::AnyFolders;
        ++i;  // the '/' after it is part of it: `**/` may match nothing at all
      } else if (run >= 2 && wholeName) {
        piece.kind = Piece::Kind::AnyPath;
      } else {
        // A single '*', or a "**" inside a name such as "a**b", acts as one run within a name.
        piece.kind = Piece::Kind::AnyRun;
      }
    } else if (c == U'[') {
      piece.kind = Piece::Kind::Class;
      std::size_t k = i + 1;
      if (k < text.size() && (text[k] == U'!' || text[k] == U'^')) {
        piece.negatedClass = true;
        ++k;
      }
      const std::size_t first = k;
      bool closed = false;
      for (; k < text.size(); ++k) {
        // A ']' right after the '[' (or after its negation) is a member, not the close, so "[]a]"
        // holds ']' and 'a'.
        if (text[k] == U']' && k > first) {
          closed = true;
          break;
        }
        char32_t low = text[k];
        if (low == U'\\' && k + 1 < text.size()) low = text[++k];
        char32_t high = low;
        // A '-' just before the ']' is not a range, so "[a-]" holds 'a' and '-'.
        if (k + 2 < text.size() && text[k + 1] == U'-' && text[k + 2] != U']') {
          k += 2;
          high = text[k];
          if (high == U'\\' && k + 1 < text.size()) high = text[++k];
          // A range such as "[z-a]" is rejected here, since it could never match.
          if (high < low) return std::string("a class's range runs backwards");
        }
        piece.ranges.emplace_back(low, high);
      }
      if (!closed) return std::string("a '[' is not closed");
      // i lands on the ']', and the loop's ++i moves past it.
      i = k;
    } else {
      piece.literal = c;
    }
    glob.pieces.push_back(std::move(piece));
  }
  return glob;
}

// The pattern's pieces run as a set of states over the path, one character at
// a time: no backtracking, so no pattern costs more than its length times the
// path's.
bool PathGlobs::Matches(const Glob& glob, std::u32string_view path) {
  const std::vector<Piece>& pieces = glob.pieces;
  const std::size_t count = pieces.size();
  // at[i]: the pieces before i have matched what was read. within[i], for a
  // `**/`: it has matched part of a folder's name, so only a '/' ends it.
  std::vector<char> at(count + 1, 0), within(count, 0), nextAt(count + 1, 0), nextWithin(count, 0);
  // Pieces that may match nothing let the state past them.
  const auto close = [&](std::vector<char>& states) {
    for (std::size_t i = 0; i < count; ++i) {
      const Piece::Kind kind = pieces[i].kind;
      if (states[i] && (kind == Piece::Kind::AnyRun || kind == Piece::Kind::AnyFolders || kind == Piece::Kind::AnyPath)) {
        states[i + 1] = 1;
      }
    }
  };
  // Matching starts before the first piece, and the state may pass any leading pieces that can
  // match nothing.
  at[0] = 1;
  close(at);
  for (const char32_t c : path) {
    std::fill(nextAt.begin(), nextAt.end(), 0);
    std::fill(nextWithin.begin(), nextWithin.end(), 0);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
      const Piece& piece = pieces[i];
      // An AnyFolders piece that has been reached takes each character into its name. A '/' also
      // completes it, so the next piece starts at the character after the slash.
      if (within[i] || (at[i] && piece.kind == Piece::Kind::AnyFolders)) {
        nextWithin[i] = 1;
        if (c == U'/') nextAt[i + 1] = 1;
        any = true;
      }
      // AnyFolders has been handled above; other pieces act only when their own state is set.
      if (!at[i] || piece.kind == Piece::Kind::AnyFolders) continue;
      any = true;
      switch (piece.kind) {
        case Piece::Kind::Literal:
          if (c == piece.literal) nextAt[i + 1] = 1;
          break;
        case Piece::Kind::AnyOne:
          if (c != U'/') nextAt[i + 1] = 1;
          break;
        case Piece::Kind::Class: {
          const bool inside = std::any_of(piece.ranges.begin(), piece.ranges.end(),
                                          [c](const auto& range) { return c >= range.first && c <= range.second; });
          if (c != U'/' && inside != piece.negatedClass) nextAt[i + 1] = 1;
          break;
        }
        case Piece::Kind::AnyRun:
          // A '*' stays on the same piece while it reads non-'/' characters; close lets the next
          // piece start after any of them.
          if (c != U'/') nextAt[i] = 1;
          break;
        case Piece::Kind::AnyPath:
          nextAt[i] = 1;
          break;
        case Piece::Kind::AnyFolders:
          break;
      }
    }
    // When no state is still alive, the rest of the path cannot match, and this includes a path
    // longer than a completed pattern.
    if (!any) return false;
    close(nextAt);
    at.swap(nextAt);
    within.swap(nextWithin);
  }
  return at[count] != 0;
}

int PathGlobs::LastMatch(std::string_view relative, bool folder) const {
  const std::u32string path = Characters(relative);
  // Patterns are tried from last to first, so the first one that matches is the last match.
  // Folders-only patterns are skipped for files.
  for (auto glob = globs_.rbegin(); glob != globs_.rend(); ++glob) {
    if (glob->foldersOnly && !folder) continue;
    if (Matches(*glob, path)) return glob->negated ? -1 : 1;
  }
  return 0;
}

bool PathGlobs::TakesFile(std::string_view relative) const {
  if (globs_.empty()) return true;
  const int match = LastMatch(relative, false);
  // With no match, a file is taken only when every pattern is negated. With just "!*.txt", "x.exe"
  // is taken.
  return match == 0 ? !anyTaking_ : match > 0;
}

bool PathGlobs::EntersFolder(std::string_view relative) const {
  // A folder is walked into unless its last match is negated; a folder that no pattern matches is
  // entered.
  return globs_.empty() || LastMatch(relative, true) >= 0;
}

bool PathGlobs::EntersFoldersOnTheWay(std::string_view relative) const {
  // Each prefix ending before a '/' is checked, so "a/b/c.exe" checks "a" and then "a/b".
  for (std::size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', slash + 1)) {
    if (!EntersFolder(relative.substr(0, slash))) return false;
  }
  return true;
}

bool PathGlobs::TakesListedFile(std::string_view relative) const {
  return globs_.empty() || (EntersFoldersOnTheWay(relative) && TakesFile(relative));
}

bool PathGlobs::EntersListedFolder(std::string_view relative) const {
  return globs_.empty() || (EntersFoldersOnTheWay(relative) && EntersFolder(relative));
}

std::string GlobbedPath(PathView path) {
  std::string text = PathToUtf8(path);
  // On systems whose separator is not '/', backslashes become '/'.
  if constexpr (std::filesystem::path::preferred_separator != '/') std::replace(text.begin(), text.end(), '\\', '/');
  std::size_t start = 0;
  // Any run of leading "./" and '/' is removed: ".//./x" gives "x".
  for (;;) {
    if (text.compare(start, 2, "./") == 0) {
      start += 2;
    } else if (start < text.size() && text[start] == '/') {
      ++start;
    } else {
      break;
    }
  }
  return text.substr(start);
}

}  // namespace brasq::scan

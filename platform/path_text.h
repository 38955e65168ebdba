#pragma once
// A path as the operating system spells it: wide characters on Windows, bytes elsewhere.
#include <filesystem>
#include <string>
#include <string_view>

namespace brasq {

using PathText = std::filesystem::path::string_type;
using PathChar = std::filesystem::path::value_type;
using PathView = std::basic_string_view<PathChar>;

// Whether the path holds a NUL, with which the system would read it as a
// different, shorter path.
inline bool HoldsNul(PathView path) { return path.find(PathChar(0)) != PathView::npos; }

// The path with every double quote removed, as Windows front ends take a path
// a user typed or pasted ("C:\x.exe" with its quotes): a Windows file name
// cannot hold one.
inline PathText WithoutQuotes(PathView path) {
  PathText text(path);
  std::erase(text, PathChar('"'));
  return text;
}

}  // namespace brasq

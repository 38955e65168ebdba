#pragma once
// How rules and declares compare names: functions and libraries ignoring ASCII
// case, libraries also as the Windows loader finds them: by the last component
// of a path, without trailing spaces and dots, and with or without ".dll";
// components also with or without ".ocx" or ".dll".
#include <string>
#include <string_view>

namespace brasq::capabilities {

// `name` with ASCII capitals lowered, into `out` (other bytes as they are).
void LowerInto(std::string_view name, std::string& out);

// A lowered library name as the loader looks it up: its last path component
// ("\\" or "/") without a trailing ".dll", and without the trailing spaces and
// dots the loader drops (padded names are a known evasion), before the ".dll"
// or after it (the image reader appends ".dll" to a padded name without a dot).
// The form two library names are compared in; empty for a name of no library
// ("..", "c:\\").
inline std::string_view LibraryKey(std::string_view lowered) {
  const auto trim = [](std::string_view& name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  };
  trim(lowered);
  if (const std::size_t slash = lowered.find_last_of("\\/"); slash != std::string_view::npos) {
    lowered.remove_prefix(slash + 1);
  }
  constexpr std::string_view kDll = ".dll";
  if (lowered.ends_with(kDll)) lowered.remove_suffix(kDll.size());
  trim(lowered);
  return lowered;
}

// A lowered component file or ProgID without a trailing ".ocx" or ".dll", so
// that "MSWINSCK.OCX" and "mswinsck" are one.
inline std::string_view ComponentKey(std::string_view lowered) {
  for (const std::string_view suffix : {std::string_view(".ocx"), std::string_view(".dll")}) {
    if (lowered.ends_with(suffix)) {
      lowered.remove_suffix(suffix.size());
      break;
    }
  }
  return lowered;
}

// An api leaf's "[LIBRARY.]FUNCTION", split at its last ".".
struct ApiName {
  std::string_view library;  // empty when not given
  std::string_view function;
};
inline ApiName SplitApiName(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return {{}, text};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

}  // namespace brasq::capabilities

#pragma once
// How rules and declares compare names: functions and libraries ignoring ASCII
// case, libraries also ignoring a trailing ".dll", components a trailing ".ocx"
// or ".dll".
#include <string>
#include <string_view>

namespace brasq::capabilities {

// `name` with ASCII capitals lowered, into `out` (other bytes as they are).
void LowerInto(std::string_view name, std::string& out);

// A lowered library name without its trailing ".dll": the form two library
// names are compared in.
inline std::string_view LibraryKey(std::string_view lowered) {
  constexpr std::string_view kDll = ".dll";
  if (lowered.ends_with(kDll)) lowered.remove_suffix(kDll.size());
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

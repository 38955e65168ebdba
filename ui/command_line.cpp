#include "ui/command_line.h"

#include <type_traits>

namespace brasq {
namespace {

// Spaces, tabs and other control characters separate the program's name.
// Compared unsigned, so that the bytes of a UTF-8 path are never blanks.
bool IsBlank(PathChar c) { return static_cast<std::make_unsigned_t<PathChar>>(c) <= ' '; }

}  // namespace

PathView ArgumentsBehindProgramName(PathView commandLine) {
  // The rule by which Windows' own start-up code finds lpCmdLine: the name
  // ends at the first blank outside double quotes, a quote only toggling.
  bool quoted = false;
  std::size_t at = 0;
  for (; at < commandLine.size() && (quoted || !IsBlank(commandLine[at])); ++at) {
    if (commandLine[at] == PathChar('"')) quoted = !quoted;
  }
  while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
  return commandLine.substr(at);
}

}  // namespace brasq

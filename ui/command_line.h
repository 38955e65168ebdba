#pragma once
#include "platform/path_text.h"

namespace brasq {

// The argument text of a whole command line (GetCommandLineW): everything
// behind the program's own name and the blanks that follow it. The name stands
// first, in double quotes when it holds spaces.
PathView ArgumentsBehindProgramName(PathView commandLine);

}  // namespace brasq

#pragma once
// Paths from Python: what the system is given, and what a Result shows.
#include <pybind11/pybind11.h>

#include "platform/path_text.h"

namespace brasq::python {

struct PathArgument {
  pybind11::str shown;  // as given; a bytes path decoded as os.fsdecode does
  PathText path;        // the bytes the system takes, as os.fsencode gives them
};

// A str, bytes or os.PathLike, used as given; anything else raises TypeError.
// A str the file system's encoding cannot spell (a lone surrogate that no file
// name decodes to) raises UnicodeEncodeError, as os.fsencode does.
PathArgument PathArgumentOf(pybind11::handle value);

// The bytes of a str as a path of that name would have them.
PathText FileSystemBytes(const pybind11::str& text);

}  // namespace brasq::python

#pragma once
// The keyword arguments of a load, which every function that loads (load,
// load_bytes, load_archive, load_archive_bytes, scan) takes alike and turns
// into its scan::ScanOptions here: an option of a load is one field there and
// one keyword here.
#include <pybind11/pybind11.h>

#include "scan/scan_options.h"

namespace brasq::python {

struct LoadKeywords {
  pybind11::handle hashes;  // bool: the digests of the bytes loaded
  // For archives only: an iterable of str, and an int; None for the default.
  pybind11::handle passwords = pybind11::none();
  pybind11::handle maxMemberSize = pybind11::none();
};

// The options `function` was given; with `archives`, content that is an
// archive gives its members. Raises TypeError or ValueError naming the
// function and the argument at fault.
scan::ScanOptions ScanOptionsOf(const char* function, const LoadKeywords& keywords, bool archives);

}  // namespace brasq::python

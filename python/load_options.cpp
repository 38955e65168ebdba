#include "python/load_options.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archives/archive_reader.h"
#include "python/arguments.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// A password as the archive library takes it: UTF-8 text, ended by a NUL.
std::string PasswordText(const char* function, const py::handle& password) {
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(password.ptr(), &size);
  if (text == nullptr) {
    // A lone surrogate: the UnicodeEncodeError says where.
    py::raise_from(PyExc_ValueError, (std::string(function) + "(): a password must be valid text").c_str());
    throw py::error_already_set();
  }
  const std::string_view bytes(text, static_cast<std::size_t>(size));
  if (bytes.find('\0') != std::string_view::npos) {
    throw py::value_error(std::string(function) + "(): a password cannot hold a NUL character");
  }
  return std::string(bytes);
}

// What load_archive and load_archive_bytes are given beside the archive.
archives::ArchiveOptions ArchiveOptionsOf(const char* function, const py::handle& passwords,
                                          const py::handle& maxMemberSize) {
  // The archive library is loaded by the first call that reads archives.
  if (const std::optional<std::string> problem = archives::ArchiveLibraryProblem()) {
    throw std::runtime_error(std::string(function) + "(): " + *problem);
  }
  archives::ArchiveOptions options;
  if (!passwords.is_none()) {
    if (PyUnicode_Check(passwords.ptr()) || PyBytes_Check(passwords.ptr())) {
      throw py::type_error(std::string(function) + "(): passwords must be an iterable of str, not one password");
    }
    std::vector<std::string> given;
    for (const py::handle password : py::iter(passwords)) {
      if (!PyUnicode_Check(password.ptr())) {
        throw py::type_error(std::string(function) + "(): a password must be a str, not " + TypeName(password));
      }
      given.push_back(PasswordText(function, password));
    }
    // None given, as none at all: the default.
    if (!given.empty()) options.passwords = std::move(given);
  }
  if (!maxMemberSize.is_none()) {
    if (!PyLong_Check(maxMemberSize.ptr())) {
      throw py::type_error(std::string(function) + "(): max_member_size must be an int or None, not " +
                           TypeName(maxMemberSize));
    }
    // The command line's range: any count of bytes from 1.
    const unsigned long long bytes = PyLong_AsUnsignedLongLong(maxMemberSize.ptr());
    const bool outOfRange = bytes == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr;
    if (outOfRange) PyErr_Clear();
    if (outOfRange || bytes < 1) {
      throw py::value_error(std::string(function) + "(): max_member_size must be a number of bytes from 1 to " +
                            std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not " +
                            py::repr(maxMemberSize).cast<std::string>());
    }
    options.maxMemberSize = bytes;
  }
  return options;
}

}  // namespace

scan::ScanOptions ScanOptionsOf(const char* function, const LoadKeywords& keywords, bool archives) {
  scan::ScanOptions options;
  options.digests = BoolArgument(function, "hashes", keywords.hashes);
  // Every Result has its project's facts (Result.project), so that they need
  // no keyword of their own.
  options.project = true;
  if (archives) {
    options.archives = ArchiveOptionsOf(function, keywords.passwords, keywords.maxMemberSize);
  } else if (!keywords.passwords.is_none() || !keywords.maxMemberSize.is_none()) {
    throw py::value_error(std::string(function) + "(): passwords and max_member_size are for archives=True");
  }
  return options;
}

}  // namespace brasq::python

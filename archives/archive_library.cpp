/*
 * Loads the archive library into the process at most once, on the first call to
 * ArchiveLibraryProblem or Libarchive, through one function-local LoadedLibrary. Its constructor
 * opens the file and then looks up each function pointer by its "archive_" name. If the file does
 * not load, or a symbol is missing, it keeps a message naming the file, the loader's reason and
 * the package. ArchiveLibraryProblem returns that message; Libarchive throws it.
 */
#include "archives/archive_library.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <stdexcept>
#include <type_traits>

#include "archives/archive_reader.h"
#include "platform/shared_library.h"

namespace brasq::archives {
namespace {

class LoadedLibrary {
 public:
  LoadedLibrary() : library_(FileName()) {
    if (!library_.Loaded()) {
      Missing(library_.Problem());
      return;
    }
    bool complete = true;
    // Casts each looked-up address to the pointer type of its field. Only the first missing symbol
    // writes the message, so the reason shown is the first failure, while later missing fields
    // stay null.
    const auto find = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library_.Symbol(name));
      if (!function && complete) {
        complete = false;
        Missing(library_.Problem());
      }
    };
// Pastes the field name after "archive_", so read_new is looked up as "archive_read_new".
#define BRASQ_FIND(name) find(functions_.name, "archive_" #name)
    BRASQ_FIND(read_new);
    BRASQ_FIND(read_free);
    BRASQ_FIND(read_support_format_zip);
    BRASQ_FIND(read_support_format_7zip);
    BRASQ_FIND(read_support_format_tar);
    BRASQ_FIND(read_support_format_raw);
    BRASQ_FIND(read_support_filter_gzip);
    BRASQ_FIND(read_support_filter_bzip2);
    BRASQ_FIND(read_support_filter_xz);
    BRASQ_FIND(read_support_filter_zstd);
    BRASQ_FIND(read_add_passphrase);
    BRASQ_FIND(read_set_callback_data);
    BRASQ_FIND(read_set_read_callback);
    BRASQ_FIND(read_set_seek_callback);
    BRASQ_FIND(read_set_skip_callback);
    BRASQ_FIND(read_open1);
    BRASQ_FIND(read_next_header);
    BRASQ_FIND(read_data);
    BRASQ_FIND(read_header_position);
    BRASQ_FIND(read_has_encrypted_entries);
    BRASQ_FIND(set_error);
    BRASQ_FIND(error_string);
    BRASQ_FIND(format);
    BRASQ_FIND(filter_count);
    BRASQ_FIND(filter_bytes);
    BRASQ_FIND(entry_filetype);
    BRASQ_FIND(entry_hardlink);
    BRASQ_FIND(entry_is_encrypted);
    BRASQ_FIND(entry_pathname);
    BRASQ_FIND(entry_pathname_utf8);
#undef BRASQ_FIND
  }

  const std::optional<std::string>& Problem() const { return problem_; }
  const ArchiveLibrary& Functions() const { return functions_; }

 private:
  static std::string FileName() {
    // Not taken from the environment of a program run with raised privileges.
    const char* chosen = ::secure_getenv(kArchiveLibraryVariable);
    // A variable that is set but empty falls back to the default name.
    return chosen && *chosen ? chosen : kArchiveLibraryName;
  }

  void Missing(const std::string& reason) {
    problem_ = "archives are read with the archive library " + FileName() + ", which could not be loaded (" +
               reason + "); install the Debian package " + kArchiveLibraryPackage;
  }

  SharedLibrary library_;
  ArchiveLibrary functions_{};
  std::optional<std::string> problem_;
};

const LoadedLibrary& Loaded() {
  // A function-local static is built once, even with calls from several threads, and stays for the
  // rest of the process, so the library is never unloaded.
  static const LoadedLibrary loaded;
  return loaded;
}

}  // namespace

std::optional<std::string> ArchiveLibraryProblem() { return Loaded().Problem(); }

const ArchiveLibrary& Libarchive() {
  const LoadedLibrary& loaded = Loaded();
  // The same text ArchiveLibraryProblem returns, so a front end that asked first never reaches
  // this throw.
  if (loaded.Problem()) throw std::runtime_error(*loaded.Problem());
  return loaded.Functions();
}

}  // namespace brasq::archives

#pragma once
// libarchive's functions that the archive reading calls, found at run time
// rather than linked: the library and the compression libraries it brings map
// into a run only when it reads archives, so every other run starts without
// them, and a machine without the library reads everything but archives.
// <archive.h> gives the types and constants; no call goes to it directly.
#include <archive.h>
#include <archive_entry.h>


namespace brasq::archives {

// The library as the dynamic linker finds it, and the Debian package that
// installs it, for the message on a machine without it.
inline constexpr const char* kArchiveLibraryName = "libarchive.so.13";
inline constexpr const char* kArchiveLibraryPackage = "libarchive13";
// An environment variable naming another file to load instead (a library
// built elsewhere, or in tests one that is not there).
inline constexpr const char* kArchiveLibraryVariable = "BRASQ_ARCHIVE_LIBRARY";

// One pointer a function, named as the function without "archive_".
struct ArchiveLibrary {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_format_zip) read_support_format_zip;
  decltype(&::archive_read_support_format_7zip) read_support_format_7zip;
  decltype(&::archive_read_support_format_tar) read_support_format_tar;
  decltype(&::archive_read_support_format_raw) read_support_format_raw;
  decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip;
  decltype(&::archive_read_support_filter_bzip2) read_support_filter_bzip2;
  decltype(&::archive_read_support_filter_xz) read_support_filter_xz;
  decltype(&::archive_read_support_filter_zstd) read_support_filter_zstd;
  decltype(&::archive_read_add_passphrase) read_add_passphrase;
  decltype(&::archive_read_set_callback_data) read_set_callback_data;
  decltype(&::archive_read_set_read_callback) read_set_read_callback;
  decltype(&::archive_read_set_seek_callback) read_set_seek_callback;
  decltype(&::archive_read_set_skip_callback) read_set_skip_callback;
  decltype(&::archive_read_open1) read_open1;
  decltype(&::archive_read_next_header) read_next_header;
  decltype(&::archive_read_data) read_data;
  decltype(&::archive_read_header_position) read_header_position;
  decltype(&::archive_read_has_encrypted_entries) read_has_encrypted_entries;
  decltype(&::archive_set_error) set_error;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_format) format;
  decltype(&::archive_filter_count) filter_count;
  decltype(&::archive_filter_bytes) filter_bytes;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_hardlink) entry_hardlink;
  decltype(&::archive_entry_is_encrypted) entry_is_encrypted;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
};

// ArchiveLibraryProblem (archive_reader.h) loads the library on its first call.

// The library's functions. Throws std::runtime_error with the problem above
// when they are missing: a front end that asked first never sees it.
const ArchiveLibrary& Libarchive();

}  // namespace brasq::archives

#pragma once
// One archive opened with libarchive and recognised by its content, not its
// name: zip, 7z or tar, each maybe compressed with gzip, bzip2, xz or zstd, or
// else a single compressed file, read as an archive of one member. It is read
// from a file's read-only opening or from bytes in memory; nothing is written.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/byte_source.h"

struct archive;

namespace brasq::archives {

class OpenedArchive {
 public:
  enum class Kind {
    NotAnArchive,  // no format or compression the library knows, or a program (see Open)
    Archive,
    Damaged,  // compressed, but what it holds cannot be reached: Message() says why
  };

  // `passwords` are given to the library, which tries them in order on each
  // encrypted member; they must outlive the archive.
  explicit OpenedArchive(std::span<const std::string> passwords);
  ~OpenedArchive();
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;

  // Content that starts with "MZ" is a program and never an archive, even a
  // self-extracting one: such a file is loaded as the image it is. The source
  // or the bytes stay the caller's, unchanged, while the archive is open.
  Kind Open(ByteSource& source);
  Kind Open(std::span<const std::uint8_t> bytes);

  ::archive* Handle() const { return handle_; }
  // Why the last operation failed: the library's message, and whether the
  // input had ended under it (the archive is cut short).
  std::string Message() const;
  // Whether the library passes over the rest of a member by its stored size,
  // without decompressing it: zip and tar that are not compressed as a whole.
  bool SkipsCheaply() const;
  // The input itself, when the library reads the archive in place (it is not
  // compressed as a whole), so that a position the library gives is one in
  // it; else null.
  ByteSource* InPlace() const;

 private:
  class Input;
  Kind OpenInput();
  bool Configure(bool raw);
  void Close();

  std::span<const std::string> passwords_;
  ::archive* handle_ = nullptr;
  std::unique_ptr<Input> input_;
  std::string setupProblem_;
};

}  // namespace brasq::archives

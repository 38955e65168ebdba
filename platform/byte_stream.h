#pragma once
// Files read or written front to back, as the command line reads its path list
// (a file, a pipe or standard input) and writes its report (standard output).
// Each call says exactly why it failed, so the caller can tell a closed pipe
// from a full disk and name the reason.
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/path_text.h"

namespace brasq {

struct ReadResult {
  std::size_t count = 0;  // bytes read; 0 with no error at the end of the input
  std::error_code error;  // set when the read failed
};

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to buffer.size() bytes, waiting for at least one unless the input
  // has ended or failed.
  virtual ReadResult Read(std::span<char> buffer) = 0;
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Writes all of `bytes`, or fails. A reader that has gone away (a closed
  // pipe) fails with std::errc::broken_pipe on every system.
  virtual std::error_code Write(std::string_view bytes) = 0;
};

// Opens a file, pipe or device for reading front to back; null with `error`
// set when it cannot be opened.
std::unique_ptr<ByteReader> OpenByteReader(const PathText& path, std::error_code& error);

// Creates a file, or empties the one there, for writing front to back; null
// with `error` set when it cannot be opened.
std::unique_ptr<ByteWriter> CreateByteWriter(const PathText& path, std::error_code& error);

// A file written whole or not at all: the bytes go to a new file beside the
// path, which takes the path's place at Commit (keeping an existing file's
// mode), so that a run that fails midway leaves the file there as it was.
// Something there that is no regular file (a pipe, a device, a terminal) is
// written as it is, as CreateByteWriter writes it; a link to a regular file
// has its target replaced.
class ReplacingWriter : public ByteWriter {
 public:
  // Puts what was written in the path's place; without it, the destructor
  // removes it.
  virtual std::error_code Commit() = 0;
};
std::unique_ptr<ReplacingWriter> CreateReplacingWriter(const PathText& path, std::error_code& error);

// The ReplacingWriter of what cannot be replaced (a pipe, a device): it writes
// straight to it, and committing has nothing left to do.
class InPlaceWriter final : public ReplacingWriter {
 public:
  explicit InPlaceWriter(std::unique_ptr<ByteWriter> writer) : writer_(std::move(writer)) {}
  std::error_code Write(std::string_view bytes) override { return writer_->Write(bytes); }
  std::error_code Commit() override { return {}; }

 private:
  std::unique_ptr<ByteWriter> writer_;
};

// Whether the two paths name one file (the same device and file number), as
// two links or two spellings may; false when either cannot be asked.
bool SameFile(const PathText& a, const PathText& b);

// The process's standard input and output, which stay open after the objects go.
std::unique_ptr<ByteReader> StandardInputReader();
std::unique_ptr<ByteWriter> StandardOutputWriter();
// Whether standard error is a terminal (where a status line may be drawn).
bool StandardErrorIsTerminal();
// Whether standard output is a terminal (where each record is written at once).
bool StandardOutputIsTerminal();

}  // namespace brasq

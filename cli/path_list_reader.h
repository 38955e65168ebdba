#pragma once
// The lines of a path list, read a buffer at a time. Whatever the input holds,
// a line is kept only up to a fixed length: a longer line is handed out cut
// short and marked as too long as soon as it passes that length, and the rest
// of it is passed over as it is read. So a list without a newline, or an
// endless one such as /dev/zero, costs the memory of one buffer and one line.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/byte_stream.h"

namespace brasq::cli {

struct ListLine {
  std::string_view text;  // without its LF or CR LF; valid until the next call
  bool tooLong = false;   // longer than the reader keeps; `text` is its first part
};

class PathListReader {
 public:
  // `input` must outlive the reader. Lines of up to `longestLine` bytes are
  // handed out whole.
  PathListReader(ByteReader& input, std::size_t longestLine);

  // The next line that is not empty; nothing at the end of the list or once a
  // read has failed. A last line without a newline counts; the unfinished line
  // of a failed read does not, since its end was never seen.
  std::optional<ListLine> Next();

  // Whether the next line needs a read of the input (which may wait).
  bool NeedsRead() const;

  // Why the list could not be read to its end; empty while it could.
  const std::error_code& Error() const { return error_; }

 private:
  bool Refill();
  std::optional<ListLine> LineEnded();

  ByteReader& input_;
  std::size_t longestLine_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread part of buffer_
  std::string line_;
  bool passingOver_ = false;  // inside a too-long line that was already handed out
  bool ended_ = false;
  std::error_code error_;
};

}  // namespace brasq::cli

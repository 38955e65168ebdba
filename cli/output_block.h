#pragma once
// Standard output as the run writes it: records gathered into large blocks and
// handed to the system in few writes, as Unix tools do; a piece at least a block
// long goes straight through, never copied into the block. The run flushes
// whenever it is about to wait, so a reader of a pipe sees each record as soon
// as nothing newer is ready. The first write that fails is kept, and from then
// on nothing more is written, so the run can stop at once and say why.
#include <string>
#include <string_view>
#include <system_error>

#include "platform/byte_stream.h"

namespace brasq::cli {

class OutputBlock {
 public:
  explicit OutputBlock(ByteWriter& sink);
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  void Append(std::string_view bytes);
  void Flush();

  // Why the output failed; empty while every write has succeeded.
  const std::error_code& Error() const { return error_; }

 private:
  void Write(std::string_view bytes);

  ByteWriter& sink_;
  std::string pending_;
  std::error_code error_;
};

}  // namespace brasq::cli

#pragma once
// The report's stream buffer: it gathers what the writers put out and hands it
// to the system in large writes. The first write that fails is kept, and from
// then on nothing more is written, so the run can stop at once and say why.
#include <streambuf>
#include <system_error>
#include <vector>

#include "platform/byte_stream.h"

namespace brasq::cli {

class OutputBuffer final : public std::streambuf {
 public:
  explicit OutputBuffer(ByteWriter& sink);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Why the output failed; empty while every write has succeeded.
  const std::error_code& Error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  bool Drain();

  ByteWriter& sink_;
  std::vector<char> buffer_;
  std::error_code error_;
};

}  // namespace brasq::cli

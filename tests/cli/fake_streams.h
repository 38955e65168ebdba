#pragma once
// Standard input and output for in-process runs: input handed out from a
// string in reads of a chosen size, ending or failing as a test needs; output
// gathered into a string, with room for a chosen number of bytes.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/byte_stream.h"

namespace brasq::cli::testing {

class FakeInput final : public ByteReader {
 public:
  // After the bytes, the input ends; or, with `failure`, the next read fails.
  explicit FakeInput(std::string bytes, std::error_code failure = {},
                     std::size_t largestRead = std::numeric_limits<std::size_t>::max())
      : bytes_(std::move(bytes)), failure_(failure), largestRead_(largestRead) {}

  ReadResult Read(std::span<char> buffer) override {
    ++reads_;
    if (at_ == bytes_.size()) return {0, failure_};
    const std::size_t count = std::min({buffer.size(), bytes_.size() - at_, largestRead_});
    std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return {count, {}};
  }

  std::size_t Reads() const { return reads_; }
  std::size_t BytesRead() const { return at_; }

 private:
  std::string bytes_;
  std::error_code failure_;
  std::size_t largestRead_;
  std::size_t at_ = 0;
  std::size_t reads_ = 0;
};

class FakeOutput final : public ByteWriter {
 public:
  FakeOutput() = default;
  // Takes `room` bytes, then fails with `failure` (a full disk, a closed pipe).
  FakeOutput(std::size_t room, std::error_code failure) : room_(room), failure_(failure) {}

  std::error_code Write(std::string_view bytes) override {
    ++writes_;
    const std::size_t fits = std::min(bytes.size(), room_ - text_.size());
    text_ += bytes.substr(0, fits);
    return fits == bytes.size() ? std::error_code() : failure_;
  }

  const std::string& Text() const { return text_; }
  std::size_t Writes() const { return writes_; }

 private:
  std::size_t room_ = std::numeric_limits<std::size_t>::max();
  std::error_code failure_;
  std::string text_;
  std::size_t writes_ = 0;
};

}  // namespace brasq::cli::testing

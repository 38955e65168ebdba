/*
 * Backs a std::streambuf with a fixed vector whose whole span is the put area; overflow and sync
 * both hand what it holds to the sink through Drain.
 */
#include "cli/output_buffer.h"

#include <string_view>

namespace brasq::cli {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

OutputBuffer::OutputBuffer(ByteWriter& sink) : sink_(sink), buffer_(kBufferSize) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool OutputBuffer::Drain() {
  if (error_) return false;
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  if (!pending.empty()) error_ = sink_.Write(pending);
  if (error_) {
    // What is pending is dropped, and every later write fails at once.
    setp(nullptr, nullptr);
    return false;
  }
  // Resetting the put area to the full buffer empties it after a successful write.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type ch) {
  if (!Drain()) return traits_type::eof();
  // An eof argument only asks for a drain; not_eof reports success without storing anything.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int OutputBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace brasq::cli

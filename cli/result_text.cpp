/*
 * Holds a record until it would pass largestHeld_, then takes the report from turn_, writes the
 * held bytes there first and streams the rest; any short write makes later writes return 0.
 */
#include "cli/result_text.h"

namespace brasq::cli {

std::streamsize ResultText::xsputn(const char* text, std::streamsize count) {
  if (failed_) return 0;
  if (!report_) {
    if (held_.size() + static_cast<std::size_t>(count) <= largestHeld_) {
      held_.append(text, static_cast<std::size_t>(count));
      return count;
    }
    report_ = turn_();
    const auto heldSize = static_cast<std::streamsize>(held_.size());
    if (!report_ || report_->sputn(held_.data(), heldSize) != heldSize) {
      failed_ = true;
      return 0;
    }
    // Swapping releases the held buffer's memory, which clear would keep.
    std::string().swap(held_);
  }
  const std::streamsize written = report_->sputn(text, count);
  failed_ = written != count;
  return written;
}

ResultText::int_type ResultText::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

}  // namespace brasq::cli

#pragma once
// The record of one path, as a worker writes it. Up to a fixed size it is held,
// so that it can wait for the paths before it; a larger record (a hostile image
// can list 32,768 names of 32 KB) is not held whole: once the size is passed,
// the worker waits for its turn at the report and writes the rest straight
// through. So a result costs at most that size, whatever the image.
#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace brasq::cli {

class ResultText final : public std::streambuf {
 public:
  // Waits for the record's turn and gives the report, or null when the run
  // has stopped and the record is not wanted any more.
  using Turn = std::function<std::streambuf*()>;

  ResultText(std::size_t largestHeld, Turn turn) : largestHeld_(largestHeld), turn_(std::move(turn)) {}

  // The record, when it was held whole.
  std::string_view Held() const { return held_; }
  // Whether the record went straight to the report.
  bool PassedOn() const { return report_ != nullptr; }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int_type overflow(int_type ch) override;

 private:
  std::size_t largestHeld_;
  Turn turn_;
  std::string held_;
  std::streambuf* report_ = nullptr;
  bool failed_ = false;
};

}  // namespace brasq::cli

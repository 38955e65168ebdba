#pragma once
// A name as the window shows it. Names that end at the same stored byte share
// one text, so a hostile table whose many entries point into one long run of
// bytes costs that run once, not once per entry.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace brasq {

class NameText {
 public:
  NameText() = default;
  // A name that owns its whole text.
  NameText(std::u16string_view text)  // NOLINT(google-explicit-constructor): reads like a string
      : store_(std::make_shared<const std::u16string>(text)), length_(text.size()) {}
  NameText(const char16_t* text) : NameText(std::u16string_view(text)) {}        // NOLINT
  NameText(const std::u16string& text) : NameText(std::u16string_view(text)) {}  // NOLINT
  // The `length` characters at `start` of a shared text.
  NameText(std::shared_ptr<const std::u16string> store, std::size_t start, std::size_t length)
      : store_(std::move(store)), start_(start), length_(length) {}

  std::u16string_view view() const {
    return store_ ? std::u16string_view(*store_).substr(start_, length_) : std::u16string_view();
  }
  operator std::u16string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::size_t size() const { return length_; }

  friend bool operator==(const NameText& a, const NameText& b) { return a.view() == b.view(); }

 private:
  std::shared_ptr<const std::u16string> store_;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
};

}  // namespace brasq

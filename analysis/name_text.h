#pragma once
// A name read from the analysed file. Names that end at the same zero byte share
// one stored text, so a hostile table whose many entries point into one long run
// of bytes costs that run once, not once per entry. A name keeps the bytes it
// was read from beside its text: character i of the text came from byte i.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace brasq {

// Texts and the bytes they were read from, one byte per character.
struct NameStore {
  std::u16string text;
  std::string bytes;
};

class NameText {
 public:
  NameText() = default;
  // A name that owns its whole text; its bytes are the low bytes of its
  // characters, which is exact for every text made of bytes below 0x80.
  NameText(std::u16string_view text)  // NOLINT(google-explicit-constructor): reads like a string
      : store_(Own(text)), length_(text.size()) {}
  NameText(const char16_t* text) : NameText(std::u16string_view(text)) {}        // NOLINT
  NameText(const std::u16string& text) : NameText(std::u16string_view(text)) {}  // NOLINT
  // The `length` characters at `start` of a shared store.
  NameText(std::shared_ptr<const NameStore> store, std::size_t start, std::size_t length)
      : store_(std::move(store)), start_(start), length_(length) {}

  std::u16string_view view() const {
    return store_ ? std::u16string_view(store_->text).substr(start_, length_) : std::u16string_view();
  }
  // The bytes of the file the name was read from (".dll" where it was appended).
  std::string_view Bytes() const {
    return store_ ? std::string_view(store_->bytes).substr(start_, length_) : std::string_view();
  }
  operator std::u16string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

  friend bool operator==(const NameText& a, const NameText& b) { return a.view() == b.view(); }

 private:
  static std::shared_ptr<const NameStore> Own(std::u16string_view text) {
    auto store = std::make_shared<NameStore>();
    store->text = text;
    store->bytes.reserve(text.size());
    for (const char16_t c : text) store->bytes.push_back(static_cast<char>(c & 0xFF));
    return store;
  }

  std::shared_ptr<const NameStore> store_;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
};

}  // namespace brasq

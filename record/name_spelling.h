#pragma once
// How the stored bytes of a name are written in each output: one character per
// byte (bytes from 0x80 through the code page of CharFromAnsiByte), as UTF-8,
// with the escapes of the output. Each byte's spelling is worked out once, so a
// name is written in one pass however many names a file lists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brasq::record {

class NameSpelling {
 public:
  // Inside a JSON string: JSON's own escapes.
  static const NameSpelling& Json();
  // For a terminal: every control character as a visible escape (see visible_text.h).
  static const NameSpelling& Visible();
  // Plain UTF-8, for CSV fields.
  static const NameSpelling& Plain();

  // Appends the spelling of `bytes`; returns how many characters it shows as.
  std::size_t Append(std::string& out, std::string_view bytes) const;
  // Whether every byte of `bytes` is spelled as itself, as in most names.
  bool AllAsIs(std::string_view bytes) const {
    if (bytes.size() < 8) {
      for (const char byte : bytes) {
        if (asIs_[static_cast<unsigned char>(byte)] == 0) return false;
      }
      return true;
    }
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      if (!EightAsIs(bytes.data() + i)) return false;
    }
    // The last eight bytes, overlapping those tested: no byte-by-byte tail.
    return EightAsIs(bytes.data() + bytes.size() - 8);
  }

 private:
  struct Spelled {
    std::array<char, 7> text;
    std::uint8_t length;
    std::uint8_t width;  // characters shown
  };
  template <typename Spell>
  explicit NameSpelling(Spell spell);

  // Whether the eight bytes from `bytes` are all spelled as themselves: one
  // test for eight bytes instead of a branch for each.
  bool EightAsIs(const char* bytes) const {
    const auto at = [&](int i) { return asIs_[static_cast<unsigned char>(bytes[i])]; };
    return (at(0) & at(1) & at(2) & at(3) & at(4) & at(5) & at(6) & at(7)) != 0;
  }

  std::array<Spelled, 256> bytes_{};
  std::array<std::uint8_t, 256> asIs_{};  // 1: spelled as the byte itself
};

}  // namespace brasq::record

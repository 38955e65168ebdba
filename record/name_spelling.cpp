/*
 * For each output, builds a 256-entry table giving how each byte is spelled, then writes a name by
 * looking up its bytes. Json, Visible and Plain are each a function-local static, built on first
 * use from a lambda that spells one UTF-16 character. Append copies runs of bytes spelled as
 * themselves all at once and puts each other byte's stored spelling in its place.
 */
#include "record/name_spelling.h"

#include "record/json_text.h"
#include "platform/utf8.h"
#include "record/visible_text.h"
#include "platform/code_page.h"

namespace brasq::record {

template <typename Spell>
NameSpelling::NameSpelling(Spell spell) {
  // Byte 0 maps to U+0000. Every other byte is mapped through the code page, so bytes from 0x80 up
  // become multi-byte UTF-8.
  for (std::size_t byte = 0; byte < bytes_.size(); ++byte) {
    const char16_t shown = byte == 0 ? u'\0' : CharFromAnsiByte(static_cast<std::uint8_t>(byte));
    std::u16string character(1, shown);
    std::size_t width = 1;
    const std::string text = spell(character, width);
    Spelled& spelled = bytes_[byte];
    text.copy(spelled.text.data(), spelled.text.size());
    spelled.length = static_cast<std::uint8_t>(text.size());
    spelled.width = static_cast<std::uint8_t>(width);
    // A byte is as-is only when its spelling is that single byte. For example, 'A' is as-is, while
    // '"' in Json becomes \" and any byte of 0x80 or above becomes several bytes, so neither is.
    asIs_[byte] = text.size() == 1 && static_cast<unsigned char>(text[0]) == byte;
  }
}

const NameSpelling& NameSpelling::Json() {
  static const NameSpelling spelling([](const std::u16string& character, std::size_t&) {
    std::string quoted;
    AppendJsonString(quoted, Utf8FromUtf16(character));
    // Removes the quotes AppendJsonString put around the character, leaving only the escaped
    // inside.
    return quoted.substr(1, quoted.size() - 2);
  });
  return spelling;
}

const NameSpelling& NameSpelling::Visible() {
  static const NameSpelling spelling([](const std::u16string& character, std::size_t& width) {
    std::u16string visible;
    AppendVisible(visible, character);
    // The width is the number of UTF-16 units in the visible escape, so a control byte counts as
    // every character it shows as.
    width = visible.size();
    return Utf8FromUtf16(visible);
  });
  return spelling;
}

const NameSpelling& NameSpelling::Plain() {
  static const NameSpelling spelling([](const std::u16string& character, std::size_t&) {
    return Utf8FromUtf16(character);
  });
  return spelling;
}

std::size_t NameSpelling::Append(std::string& out, std::string_view bytes) const {
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Runs of bytes written as they are (most names) go in at once.
    std::size_t run = i;
    while (run + 8 <= bytes.size() && EightAsIs(bytes.data() + run)) run += 8;
    while (run < bytes.size() && asIs_[static_cast<unsigned char>(bytes[run])]) ++run;
    // Each as-is byte counts as one shown character.
    out.append(bytes.data() + i, run - i);
    width += run - i;
    if (run == bytes.size()) break;
    const Spelled& spelled = bytes_[static_cast<unsigned char>(bytes[run])];
    out.append(spelled.text.data(), spelled.length);
    // A spelled byte adds its stored width, which is 1 in every table except Visible.
    width += spelled.width;
    i = run + 1;
  }
  return width;
}

}  // namespace brasq::record

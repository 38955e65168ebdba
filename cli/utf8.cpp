/*
 * Converts text to UTF-8 from three sources: single-byte names through a code-page table, UTF-16,
 * and bytes that may not be valid UTF-8. It also converts UTF-8 to UTF-16. DecodeOne reads one
 * character or one ill-formed run, and the decoding loops always advance by its length. AppendUtf8
 * is the one encoder the other functions share.
 */
#include "cli/utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/code_page.h"

namespace brasq::cli {
namespace {

struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes consumed, at least 1
};

// Decodes the character at the start of `bytes` (not empty). The allowed range
// of the second byte excludes overlong forms, surrogates and values past
// U+10FFFF, so a well-formed result is always a scalar value.
Decoded DecodeOne(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {lead, 1};

  std::size_t trail;
  char32_t value;
  std::uint8_t low = 0x80, high = 0xBF;
  // Lead bytes 0xC0 and 0xC1 could only begin overlong two-byte forms, so they fall to the
  // replacement branch together with 0x80–0xBF and 0xF5–0xFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    value = lead & 0x0F;
    // For E0 the second byte must be A0–BF, which excludes overlong forms. For ED it must be
    // 80–9F, which excludes the surrogates D800–DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    value = lead & 0x07;
    // For F0 the second byte must be 90–BF, which excludes overlong forms. For F4 it must be
    // 80–8F, which caps the value at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementChar, 1};
  }

  for (std::size_t i = 1; i <= trail; ++i) {
    // The returned length covers the lead plus the trail bytes accepted so far, and the offending
    // byte is left to start the next decode. Example: E2 82 41 gives {U+FFFD, 2}, and then 41
    // decodes as 'A'.
    if (i >= bytes.size()) return {kReplacementChar, i};
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < low || byte > high) return {kReplacementChar, i};
    value = value << 6 | (byte & 0x3F);
    // Only the first trail byte has a narrowed range, and every later one takes the full 80–BF.
    low = 0x80;
    high = 0xBF;
  }
  return {value, trail + 1};
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// The byte count is chosen by range. Example: U+00E9 is below 0x800, so it gives 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | codePoint >> 6));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | codePoint >> 12));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | codePoint >> 18));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

void AppendUtf8FromName(std::string& out, std::string_view bytes) {
  // The UTF-8 of each byte from 0x80 up, made once: the code page never changes
  // while the program runs.
  struct Encoded {
    std::array<char, 3> bytes;
    std::uint8_t length;
  };
  // The table is filled once, on the first call, because it is a function-local static. Each entry
  // keeps at most three UTF-8 bytes.
  static const std::array<Encoded, 128> kHigh = [] {
    std::array<Encoded, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      std::string utf8;
      AppendUtf8(utf8, CharFromAnsiByte(static_cast<std::uint8_t>(0x80 + i)));
      utf8.copy(table[i].bytes.data(), table[i].bytes.size());
      table[i].length = static_cast<std::uint8_t>(utf8.size());
    }
    return table;
  }();
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      const Encoded& high = kHigh[byte - 0x80];
      out.append(high.bytes.data(), high.length);
    }
  }
}

std::string Utf8FromName(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendUtf8FromName(out, bytes);
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A valid pair is combined into one code point. Example: D83D DE00 gives 0x10000 + (0x3D<<10)
    // + 0x200 = U+1F600.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacementChar);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string Utf8FromBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Decoded next = DecodeOne(bytes);
    AppendUtf8(out, next.codePoint);
    // DecodeOne always reports at least one byte, so the loop always ends.
    bytes.remove_prefix(next.length);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Decoded next = DecodeOne(bytes);
    // A code point is split into a surrogate pair. Example: U+1F600 has offset 0xF600, which gives
    // 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00.
    if (next.codePoint >= 0x10000) {
      const char32_t offset = next.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(next.codePoint));
    }
    bytes.remove_prefix(next.length);
  }
  return out;
}

}  // namespace brasq::cli

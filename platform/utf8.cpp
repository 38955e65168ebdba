/*
 * Converts text between UTF-16, WTF-8 and bytes that ought to be UTF-8. DecodeOne reads one
 * character and, on a broken sequence, returns U+FFFD with the length of the ill-formed prefix.
 * Utf8FromBytes and Utf16FromUtf8 loop over DecodeOne, and Utf16FromWtf8 cuts its input at
 * surrogate triples and hands the stretches between them to Utf16FromUtf8. EncodeUtf16 serves both
 * UTF-16 encoders, which differ only in whether an unpaired surrogate is kept, and AppendUtf8
 * writes each code point in its shortest form.
 */
#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>

namespace brasq {
namespace {

// A length of at least 1 is what makes every decoding loop advance, even over a byte that starts
// no character.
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
  // C0 and C1 are left out since they could only spell values below 0x80; for example, C3 A9 gives
  // 0x03 << 6 | 0x29 = U+00E9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    value = lead & 0x0F;
    // After E0, a second byte below A0 would spell a value below U+0800; after ED, one above 9F
    // would spell a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    value = lead & 0x07;
    // After F0, a second byte below 90 would spell a value below U+10000; after F4, one above 8F
    // would go past U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementChar, 1};
  }

  for (std::size_t i = 1; i <= trail; ++i) {
    // Stopping at i consumes the lead and the good trail bytes but not the bad one, which the next
    // call reads afresh: E2 82 41 gives U+FFFD and then A.
    if (i >= bytes.size()) return {kReplacementChar, i};
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < low || byte > high) return {kReplacementChar, i};
    value = value << 6 | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {value, trail + 1};
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 to UTF-8, an unpaired surrogate written as U+FFFD or, for WTF-8, as itself.
std::string EncodeUtf16(std::u16string_view text, bool keepUnpaired) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if ((IsHighSurrogate(unit) || IsLowSurrogate(unit)) && !keepUnpaired) {
      AppendUtf8(out, kReplacementChar);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

// Whether `bytes` starts with a surrogate spelled as a three-byte sequence.
bool StartsWithSurrogate(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<std::uint8_t>(bytes[0]) == 0xED &&
         static_cast<std::uint8_t>(bytes[1]) >= 0xA0 && static_cast<std::uint8_t>(bytes[1]) <= 0xBF &&
         static_cast<std::uint8_t>(bytes[2]) >= 0x80 && static_cast<std::uint8_t>(bytes[2]) <= 0xBF;
}

}  // namespace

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

std::string Utf8FromUtf16(std::u16string_view text) { return EncodeUtf16(text, false); }

std::string Utf8FromBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    // A run of ASCII, most paths whole, goes across as it is.
    std::size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.data(), ascii);
    bytes.remove_prefix(ascii);
    if (bytes.empty()) break;
    const Decoded next = DecodeOne(bytes);
    AppendUtf8(out, next.codePoint);
    bytes.remove_prefix(next.length);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view bytes) {
  std::u16string out;
  // Each UTF-16 unit takes at least one byte (a four-byte sequence gives two units), so this
  // reservation is never outgrown.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Decoded next = DecodeOne(bytes);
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

std::string Wtf8FromUtf16(std::u16string_view text) { return EncodeUtf16(text, true); }

std::u16string Utf16FromWtf8(std::string_view bytes) {
  std::u16string out;
  while (!bytes.empty()) {
    std::size_t plain = 0;
    while (plain < bytes.size() && !StartsWithSurrogate(bytes.substr(plain))) ++plain;
    out += Utf16FromUtf8(bytes.substr(0, plain));
    bytes.remove_prefix(plain);
    if (bytes.empty()) break;
    // The lead byte ED supplies 0xD000, so ED A0 80 gives 0xD000 | 0x20 << 6 = U+D800.
    out.push_back(static_cast<char16_t>(0xD000 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F)));
    bytes.remove_prefix(3);
  }
  return out;
}

}  // namespace brasq

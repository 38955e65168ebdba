#pragma once
// UTF-8 is the one encoding of everything the command line writes. Names arrive
// as the bytes stored in the image; paths arrive as the system spells them (bytes of unknown encoding
// on POSIX, UTF-16 on Windows). Whatever comes in, what goes out is valid UTF-8:
// anything that cannot be decoded becomes U+FFFD.
#include <string>
#include <string_view>

namespace brasq::cli {

inline constexpr char32_t kReplacementChar = 0xFFFD;

void AppendUtf8(std::string& out, char32_t codePoint);

// A name's stored bytes as UTF-8, one character per byte as the window shows
// them (bytes from 0x80 through the code page of CharFromAnsiByte).
void AppendUtf8FromName(std::string& out, std::string_view bytes);
std::string Utf8FromName(std::string_view bytes);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// Bytes that ought to be UTF-8, made valid: each maximal ill-formed subsequence
// (the practice the Unicode standard recommends) becomes one U+FFFD.
std::string Utf8FromBytes(std::string_view bytes);

// UTF-8 to UTF-16 with the same replacement rule as Utf8FromBytes.
std::u16string Utf16FromUtf8(std::string_view bytes);

}  // namespace brasq::cli

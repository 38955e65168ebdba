#pragma once
// UTF-8 is the one encoding of everything the command line writes. Names arrive
// as the bytes stored in the image (see name_spelling.h); paths arrive as the system spells them (bytes of unknown encoding
// on POSIX, UTF-16 on Windows). Whatever comes in, what goes out is valid UTF-8:
// anything that cannot be decoded becomes U+FFFD.
#include <string>
#include <string_view>

namespace brasq {

inline constexpr char32_t kReplacementChar = 0xFFFD;

void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// Bytes that ought to be UTF-8, made valid: each maximal ill-formed subsequence
// (the practice the Unicode standard recommends) becomes one U+FFFD.
std::string Utf8FromBytes(std::string_view bytes);

// UTF-8 to UTF-16 with the same replacement rule as Utf8FromBytes.
std::u16string Utf16FromUtf8(std::string_view bytes);

// Windows hands over arguments as UTF-16 that need not be valid: a file name
// may hold an unpaired surrogate, and such a path must still open the file it
// names. WTF-8 spells any UTF-16 without loss: UTF-8 in which an unpaired
// surrogate is written as its own three-byte sequence (ED A0..BF 80..BF).
std::string Wtf8FromUtf16(std::u16string_view text);
// The inverse of Wtf8FromUtf16; any other ill-formed byte becomes U+FFFD.
std::u16string Utf16FromWtf8(std::string_view bytes);

}  // namespace brasq

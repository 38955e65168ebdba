/*
 * Brings a UTF-8 name into a form for comparing names. ASCII capitals are lowered in place, and
 * the text is decoded to code points. Each code point is replaced by its decomposition: Hangul
 * syllables by arithmetic, the rest from the sorted generated table. Each run of combining marks
 * is then stably sorted by combining class, and the result is encoded back to UTF-8.
 */
#include "capabilities/name_fold.h"

#include <algorithm>
#include <vector>

#include "capabilities/name_fold_table.h"
#include "platform/ascii_case.h"

namespace brasq::capabilities {
namespace {

// Hangul syllables decompose by arithmetic (Unicode, section 3.12).
constexpr char32_t kSyllableBase = 0xAC00;
constexpr char32_t kLeadBase = 0x1100;
constexpr char32_t kVowelBase = 0x1161;
constexpr char32_t kTrailBase = 0x11A7;
constexpr char32_t kVowels = 21;
constexpr char32_t kTrails = 28;
// 19 leads times 21 vowels times 28 trails (the first meaning none) gives 11172 syllables from
// kSyllableBase.
constexpr char32_t kSyllables = 19 * kVowels * kTrails;

// The code points of valid UTF-8.
std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> codes;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length and its own payload bits: "é" is C3 A9, so length 2 and code
    // (0x03 << 6) | 0x29 = 0xE9.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // The bound on i + k keeps a sequence cut short at the end of the text from reading past it.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    codes.push_back(code);
    i += length;
  }
  return codes;
}

// Encodes one code point in one to four bytes by its range: 0x301 becomes CC 81.
void Encode(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void Decompose(char32_t code, std::vector<char32_t>& out) {
  if (code >= kSyllableBase && code < kSyllableBase + kSyllables) {
    const char32_t index = code - kSyllableBase;
    // For 0xAC01, index 1 gives lead 0x1100, vowel 0x1161 and trail 0x11A8; an index divisible by
    // 28 has no trail and yields two pieces.
    out.push_back(kLeadBase + index / (kVowels * kTrails));
    out.push_back(kVowelBase + (index % (kVowels * kTrails)) / kTrails);
    if (index % kTrails != 0) out.push_back(kTrailBase + index % kTrails);
    return;
  }
  const auto* end = fold::kDecompositions + fold::kDecompositionCount;
  // Binary search over entries sorted by code point; a code point with no entry stands for itself.
  const auto* found =
      std::lower_bound(fold::kDecompositions, end, code,
                       [](const fold::Decomposition& entry, char32_t wanted) { return entry.code < wanted; });
  if (found == end || found->code != code) {
    out.push_back(code);
    return;
  }
  out.insert(out.end(), fold::kPieces + found->first, fold::kPieces + found->first + found->count);
}

std::uint8_t CombiningClassOf(char32_t code) {
  const auto* end = fold::kCombiningClasses + fold::kCombiningClassCount;
  const auto* found =
      std::lower_bound(fold::kCombiningClasses, end, code,
                       [](const fold::CombiningClass& entry, char32_t wanted) { return entry.code < wanted; });
  // A code point with no entry has class 0, a starter, which never moves in the sort.
  return found != end && found->code == code ? found->value : 0;
}

}  // namespace

std::string NameFold(std::string_view name) {
  std::string lowered(name);
  LowerInPlace(lowered.data(), lowered.size());
  std::vector<char32_t> codes;
  for (const char32_t code : Decode(lowered)) Decompose(code, codes);
  // Canonical order: each run of combining marks sorted by class, stably.
  for (std::size_t start = 0; start < codes.size();) {
    // A starter stays in place; only the run of nonzero-class marks after it is sorted.
    if (CombiningClassOf(codes[start]) == 0) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < codes.size() && CombiningClassOf(codes[end]) != 0) ++end;
    // A stable sort keeps marks of equal class in their order, so U+0301 (230) then U+0323 (220)
    // become U+0323, U+0301.
    std::stable_sort(codes.begin() + static_cast<std::ptrdiff_t>(start),
                     codes.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return CombiningClassOf(a) < CombiningClassOf(b); });
    // codes[end] is a starter or the end, so the scan resumes past the sorted run.
    start = end;
  }
  std::string folded;
  for (const char32_t code : codes) Encode(code, folded);
  return folded;
}

}  // namespace brasq::capabilities

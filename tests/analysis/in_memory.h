#pragma once
// Runs validation and the walk over an image held in memory.
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/check_vb_image.h"
#include "analysis/declared_imports.h"
#include "analysis/image_read_error.h"
#include "tests/fixtures/vb_image_builder.h"

namespace brasq::testing {

inline ImageFile MemoryImage(std::vector<std::uint8_t> bytes) {
  return ImageFile(std::make_unique<MemoryByteSource>(std::move(bytes)));
}

enum class Verdict { Accepted, Rejected, Failed };

inline const char* ToString(Verdict v) {
  switch (v) {
    case Verdict::Accepted:
      return "accepted";
    case Verdict::Rejected:
      return "rejected";
    case Verdict::Failed:
      return "failed";
  }
  return "?";
}

inline Verdict Validate(const std::vector<std::uint8_t>& bytes) {
  ImageFile file = MemoryImage(bytes);
  try {
    return CheckVBImage(file) ? Verdict::Accepted : Verdict::Rejected;
  } catch (const ImageReadError&) {
    return Verdict::Failed;
  }
}

// The whole analysis: validation, then the walk. `entries` holds the walk's list.
struct Analysis {
  Verdict verdict = Verdict::Failed;
  APIEntries entries;
  std::optional<LoadReason> reason;  // why it was rejected or failed
};

inline Analysis Analyze(const std::vector<std::uint8_t>& bytes) {
  Analysis result;
  ImageFile file = MemoryImage(bytes);
  try {
    const Validation info = CheckVBImage(file);
    if (!info) {
      result.verdict = Verdict::Rejected;
      result.reason = info.Rejection();
      return result;
    }
    ReadDeclaredImports(file, *info, result.entries);
    result.verdict = Verdict::Accepted;
  } catch (const ImageReadError& error) {
    result.verdict = Verdict::Failed;
    result.reason = error.Reason();
  }
  return result;
}

inline APIEntry Entry(std::u16string_view lib, std::u16string_view func) { return APIEntry{lib, func}; }

}  // namespace brasq::testing

namespace brasq {

// Readable failure messages: ASCII as is, anything else as \u escapes.
inline void PrintTo(const NameText& name, std::ostream* os) {
  *os << '"';
  for (const char16_t c : name.view()) {
    if (c >= 0x20 && c < 0x7F) {
      *os << static_cast<char>(c);
    } else {
      *os << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
    }
  }
  *os << '"';
}

inline void PrintTo(const APIEntry& entry, std::ostream* os) {
  *os << '{';
  PrintTo(entry.LibName, os);
  *os << ", ";
  PrintTo(entry.FuncName, os);
  *os << '}';
}

}  // namespace brasq

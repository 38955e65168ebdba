#pragma once
// Runs validation and the walk over an image held in memory.
#include <memory>
#include <span>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/validation.h"
#include "analysis/image_read_error.h"
#include "analysis/loader.h"
#include "tests/fixtures/vb_image_builder.h"

namespace brasq::testing {


// A reader over bytes this object holds.
class MemoryImage : public ImageReader {
 public:
  explicit MemoryImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { Open(bytes_); }
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

 private:
  std::vector<std::uint8_t> bytes_;
};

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
  MemoryImage file(bytes);
  try {
    return Validate(file) ? Verdict::Accepted : Verdict::Rejected;
  } catch (const ImageReadError&) {
    return Verdict::Failed;
  }
}

using Declares = std::vector<Declare>;

// The whole load of an image in memory. `entries` are views into the names
// that `loader` holds, so they stay valid as long as this does.
struct Analysis {
  std::unique_ptr<Loader> loader = std::make_unique<Loader>();
  Verdict verdict = Verdict::Failed;
  Declares entries;
  std::optional<LoadReason> reason;  // why it was rejected or failed
};

inline Analysis Analyze(const std::vector<std::uint8_t>& bytes) {
  Analysis analysis;
  const LoadResult result = analysis.loader->Load(bytes);
  analysis.verdict = result.IsLoaded()                          ? Verdict::Accepted
                     : result.status == LoadStatus::Rejected ? Verdict::Rejected
                                                               : Verdict::Failed;
  analysis.entries.assign(result.declares.begin(), result.declares.end());
  analysis.reason = result.reason;
  return analysis;
}

inline Declare Entry(std::string_view library, std::string_view function) { return Declare{function, library}; }

}  // namespace brasq::testing

namespace brasq {

// Readable failure messages: printable ASCII as is, any other byte as \x escapes.
inline void PrintName(std::string_view name, std::ostream* os) {
  *os << '"';
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      *os << c;
    } else {
      *os << "\\x" << std::hex << static_cast<unsigned>(byte) << std::dec;
    }
  }
  *os << '"';
}

inline void PrintTo(const Declare& entry, std::ostream* os) {
  *os << '{';
  PrintName(entry.library, os);
  *os << ", ";
  PrintName(entry.function, os);
  *os << '}';
}

}  // namespace brasq

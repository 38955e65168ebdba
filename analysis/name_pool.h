#pragma once
// Reads the names of one walk. Every zero-terminated string is a suffix of the
// run of non-zero bytes that ends at its zero byte, so the pool stores each run
// once and hands out views into it: memory stays within the file's size however
// many entries point into the same bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "analysis/image_file.h"
#include "analysis/name_text.h"

namespace brasq {

class NamePool {
 public:
  explicit NamePool(ImageFile& file) : file_(file) {}

  // The string at `offset` as stored.
  NameText Name(std::int64_t offset);
  // The string at `offset`, with ".dll" appended when it holds no ".".
  NameText LibraryName(std::int64_t offset);

 private:
  struct Run {
    std::int64_t start = 0;
    std::shared_ptr<const std::u16string> text;
    // A string of the run holds a "." exactly when it starts at or before the last one.
    std::size_t lastDot = std::u16string::npos;
    std::shared_ptr<const std::u16string> textWithDll;  // made on first need
  };

  std::size_t LengthAt(std::int64_t offset);
  Run& RunEndingAt(std::int64_t end, std::int64_t from);

  ImageFile& file_;
  std::unordered_map<std::int64_t, std::size_t> lengthAt_;
  std::unordered_map<std::int64_t, Run> runEndingAt_;
};

}  // namespace brasq

#pragma once
// The MD5, SHA-1 and SHA-256 of a whole file (or an archive member, or
// standard input), computed together as its bytes come in order: every byte is
// read once, and only a piece of it is held at a time.
#include <cstdint>
#include <span>
#include <string>

#include "platform/byte_source.h"
#include "platform/digest.h"

namespace brasq {

// Lower-case hex, as md5sum, sha1sum and sha256sum write them.
struct FileDigests {
  std::string md5;
  std::string sha1;
  std::string sha256;

  friend bool operator==(const FileDigests&, const FileDigests&) = default;
};

class FileDigester {
 public:
  FileDigester();

  // The next bytes, in order.
  void Update(std::span<const std::uint8_t> bytes);
  // How many bytes were given so far: where the next piece starts.
  std::uint64_t Count() const { return count_; }
  // The digests of everything given; the object takes no more input after it.
  FileDigests Finish();

 private:
  Digest md5_;
  Digest sha1_;
  Digest sha256_;
  std::uint64_t count_ = 0;
};

// Gives `digester` the bytes of `source` from where it stands (its Count())
// to the end, read into `buffer` a piece at a time. False when a read fails or
// the source ends short of the size it gave (a file cut short while it is
// read): the digests would then be of bytes that are not the file's.
bool DigestRest(ByteSource& source, FileDigester& digester, std::span<std::uint8_t> buffer);

// The digests of bytes in memory.
FileDigests DigestsOf(std::span<const std::uint8_t> bytes);

}  // namespace brasq

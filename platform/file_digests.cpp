/*
 * Runs MD5, SHA-1 and SHA-256 side by side over the same bytes, counting them so that DigestRest
 * can resume at Count() and stop at the source's size.
 */
#include "platform/file_digests.h"

namespace brasq {

FileDigester::FileDigester() : md5_(DigestKind::Md5), sha1_(DigestKind::Sha1), sha256_(DigestKind::Sha256) {}

void FileDigester::Update(std::span<const std::uint8_t> bytes) {
  md5_.Update(bytes);
  sha1_.Update(bytes);
  sha256_.Update(bytes);
  count_ += bytes.size();
}

FileDigests FileDigester::Finish() { return {md5_.Finish().Hex(), sha1_.Finish().Hex(), sha256_.Finish().Hex()}; }

bool DigestRest(ByteSource& source, FileDigester& digester, std::span<std::uint8_t> buffer) {
  const std::uint64_t size = source.Size();
  while (digester.Count() < size) {
    const std::uint64_t left = size - digester.Count();
    // A piece is the buffer or what is left, whichever is smaller: 10 bytes through a 4-byte
    // buffer go as 4, 4, then 2.
    const std::span<std::uint8_t> piece = buffer.first(left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size());
    const std::int64_t got = source.ReadAt(digester.Count(), piece);
    // Zero means the source ended early; without this test the loop would never end.
    if (got <= 0) return false;
    digester.Update(piece.first(static_cast<std::size_t>(got)));
  }
  return true;
}

FileDigests DigestsOf(std::span<const std::uint8_t> bytes) {
  FileDigester digester;
  digester.Update(bytes);
  return digester.Finish();
}

}  // namespace brasq

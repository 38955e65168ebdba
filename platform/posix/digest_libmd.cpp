/*
 * Computes MD5, SHA-1 or SHA-256 through libmd. The kind chosen at construction decides which
 * context of a shared union every later call uses, and Update may be called any number of times
 * before Finish.
 */
#include <md5.h>
#include <sha1.h>
#include <sha2.h>

#include "platform/digest.h"

namespace brasq {

struct Digest::State {
  // Only the member for kind_ is ever started or used, so the three contexts share one storage.
  union {
    MD5_CTX md5;
    SHA1_CTX sha1;
    SHA2_CTX sha256;
  };
};

Digest::Digest(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
  switch (kind_) {
    case DigestKind::Md5: MD5Init(&state_->md5); break;
    case DigestKind::Sha1: SHA1Init(&state_->sha1); break;
    case DigestKind::Sha256: SHA256Init(&state_->sha256); break;
  }
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::Update(std::span<const std::uint8_t> bytes) {
  switch (kind_) {
    case DigestKind::Md5: MD5Update(&state_->md5, bytes.data(), bytes.size()); break;
    case DigestKind::Sha1: SHA1Update(&state_->sha1, bytes.data(), bytes.size()); break;
    case DigestKind::Sha256: SHA256Update(&state_->sha256, bytes.data(), bytes.size()); break;
  }
}

DigestValue Digest::Finish() {
  DigestValue value(kind_);
  switch (kind_) {
    // The final call writes the digest into the value made for kind_.
    case DigestKind::Md5: MD5Final(value.Bytes().data(), &state_->md5); break;
    case DigestKind::Sha1: SHA1Final(value.Bytes().data(), &state_->sha1); break;
    case DigestKind::Sha256: SHA256Final(value.Bytes().data(), &state_->sha256); break;
  }
  return value;
}

}  // namespace brasq

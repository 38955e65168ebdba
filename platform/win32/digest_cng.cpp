/*
 * Computes MD5, SHA-1 or SHA-256 digests through Windows CNG. Each kind's algorithm provider is
 * opened on first use, as a function-local static shared by every Digest. A Digest creates one
 * hash object in its constructor, feeds it through Update and closes it in Finish. Any CNG call
 * that fails throws a runtime_error naming the step.
 */
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/digest.h"
#include "platform/win32/scoped_handles.h"

namespace brasq {
namespace {

// Every CNG call reports its outcome; one that fails would leave a digest of
// the wrong bytes, so it ends the hash instead.
void Check(NTSTATUS status, const char* step) {
  if (BCRYPT_SUCCESS(status)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  throw std::runtime_error(std::string("digest: ") + step + " failed with status " + code);
}

ScopedCngAlgorithm OpenProvider(LPCWSTR algorithm) {
  ScopedCngAlgorithm opened;
  Check(::BCryptOpenAlgorithmProvider(opened.Receive(), algorithm, nullptr, 0), "opening the system's provider");
  return opened;
}

// The provider of each kind, opened once for the life of the program.
BCRYPT_ALG_HANDLE Provider(DigestKind kind) {
  switch (kind) {
    case DigestKind::Md5: {
      // If opening throws, the static stays unset and the next call tries again.
      static const ScopedCngAlgorithm md5 = OpenProvider(BCRYPT_MD5_ALGORITHM);
      return md5.Get();
    }
    case DigestKind::Sha1: {
      static const ScopedCngAlgorithm sha1 = OpenProvider(BCRYPT_SHA1_ALGORITHM);
      return sha1.Get();
    }
    // Sha256, and any value outside the enum, falls through to the SHA-256 provider.
    case DigestKind::Sha256: break;
  }
  static const ScopedCngAlgorithm sha256 = OpenProvider(BCRYPT_SHA256_ALGORITHM);
  return sha256.Get();
}

}  // namespace

struct Digest::State {
  ScopedCngHash hash;
};

Digest::Digest(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
  Check(::BCryptCreateHash(Provider(kind_), state_->hash.Receive(), nullptr, 0, nullptr, 0, 0), "starting a hash");
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::Update(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // The length argument is a ULONG, so input is hashed in pieces of at most 1 GiB: a 3.5 GiB
    // span takes four calls.
    const ULONG piece = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<ULONG>(bytes.size());
    Check(::BCryptHashData(state_->hash.Get(), const_cast<PUCHAR>(bytes.data()), piece, 0), "hashing");
    bytes = bytes.subspan(piece);
  }
}

DigestValue Digest::Finish() {
  DigestValue value(kind_);
  // DigestValue(kind_) has the kind's digest length, which the output size passed here must equal.
  Check(::BCryptFinishHash(state_->hash.Get(), value.Bytes().data(), static_cast<ULONG>(value.Bytes().size()), 0),
        "finishing the hash");
  return value;
}

}  // namespace brasq

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/md5.h"
#include "platform/win32/scoped_handles.h"

namespace brasq {
namespace {

// Every CNG call reports its outcome; one that fails would leave a digest of
// the wrong bytes, so it ends the hash instead.
void Check(NTSTATUS status, const char* step) {
  if (BCRYPT_SUCCESS(status)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  throw std::runtime_error(std::string("MD5: ") + step + " failed with status " + code);
}

// The MD5 provider, opened once for the life of the program.
BCRYPT_ALG_HANDLE Provider() {
  static const ScopedCngAlgorithm provider = [] {
    ScopedCngAlgorithm opened;
    Check(::BCryptOpenAlgorithmProvider(opened.Receive(), BCRYPT_MD5_ALGORITHM, nullptr, 0),
          "opening the system's provider");
    return opened;
  }();
  return provider.Get();
}

}  // namespace

struct Md5::State {
  ScopedCngHash hash;
};

Md5::Md5() : state_(std::make_unique<State>()) {
  Check(::BCryptCreateHash(Provider(), state_->hash.Receive(), nullptr, 0, nullptr, 0, 0), "starting a hash");
}

Md5::~Md5() = default;

void Md5::Update(std::string_view bytes) {
  while (!bytes.empty()) {
    const ULONG piece = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<ULONG>(bytes.size());
    Check(::BCryptHashData(state_->hash.Get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), piece, 0),
          "hashing");
    bytes.remove_prefix(piece);
  }
}

std::array<std::uint8_t, 16> Md5::Finish() {
  std::array<std::uint8_t, 16> digest{};
  Check(::BCryptFinishHash(state_->hash.Get(), digest.data(), static_cast<ULONG>(digest.size()), 0),
        "finishing the hash");
  return digest;
}

}  // namespace brasq

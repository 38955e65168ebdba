#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "platform/md5.h"
#include "platform/win32/scoped_handles.h"

namespace brasq {
namespace {

// The MD5 provider, opened once for the life of the program.
BCRYPT_ALG_HANDLE Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
      throw std::runtime_error("the system offers no MD5");
    }
    return handle;
  }();
  return provider;
}

}  // namespace

struct Md5::State {
  ScopedCngHash hash;
};

Md5::Md5() : state_(std::make_unique<State>()) {
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(Provider(), state_->hash.Receive(), nullptr, 0, nullptr, 0, 0))) {
    throw std::runtime_error("cannot start an MD5 hash");
  }
}

Md5::~Md5() = default;

void Md5::Update(std::string_view bytes) {
  while (!bytes.empty()) {
    const ULONG piece = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<ULONG>(bytes.size());
    ::BCryptHashData(state_->hash.Get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), piece, 0);
    bytes.remove_prefix(piece);
  }
}

std::array<std::uint8_t, 16> Md5::Finish() {
  std::array<std::uint8_t, 16> digest{};
  ::BCryptFinishHash(state_->hash.Get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
  return digest;
}

}  // namespace brasq

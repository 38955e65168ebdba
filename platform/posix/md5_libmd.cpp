/*
 * Computes MD5 through libmd, its context held behind a pointer that the header declares only by
 * name; Finish gives the 16-byte digest.
 */
#include <md5.h>

#include "platform/md5.h"

namespace brasq {

struct Md5::State {
  MD5_CTX context;
};

Md5::Md5() : state_(std::make_unique<State>()) { MD5Init(&state_->context); }

Md5::~Md5() = default;

void Md5::Update(std::string_view bytes) {
  MD5Update(&state_->context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::array<std::uint8_t, 16> Md5::Finish() {
  std::array<std::uint8_t, 16> digest{};
  MD5Final(digest.data(), &state_->context);
  return digest;
}

}  // namespace brasq

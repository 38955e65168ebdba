#pragma once
// MD5 as the system provides it (libmd elsewhere, CNG on Windows), fed in
// pieces so that any amount of input costs no memory.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace brasq {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(std::string_view bytes);
  // The digest of everything given; the object takes no more input after it.
  std::array<std::uint8_t, 16> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brasq

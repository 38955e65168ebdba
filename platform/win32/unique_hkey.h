#pragma once
// An open registry key that closes itself.
#include <windows.h>

#include <utility>

namespace brasq {

class UniqueHkey {
 public:
  UniqueHkey() = default;
  explicit UniqueHkey(HKEY key) : key_(key) {}
  ~UniqueHkey() { Reset(); }
  UniqueHkey(UniqueHkey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  UniqueHkey& operator=(UniqueHkey&& other) noexcept {
    if (this != &other) {
      Reset();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  UniqueHkey(const UniqueHkey&) = delete;
  UniqueHkey& operator=(const UniqueHkey&) = delete;

  HKEY Get() const { return key_; }
  // For the Reg* calls that hand a new key out through a pointer.
  HKEY* Receive() {
    Reset();
    return &key_;
  }

 private:
  void Reset() {
    if (key_) ::RegCloseKey(std::exchange(key_, nullptr));
  }

  HKEY key_ = nullptr;
};

}  // namespace brasq

#pragma once
// Message digests as the system provides them (libmd elsewhere, CNG on
// Windows), fed in pieces so that any amount of input costs no memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace brasq {

enum class DigestKind { Md5, Sha1, Sha256 };

// The value of one digest: 16 bytes (MD5), 20 (SHA-1) or 32 (SHA-256).
class DigestValue {
 public:
  static constexpr std::size_t kMostBytes = 32;

  // All zeros, as many as `kind` gives.
  explicit DigestValue(DigestKind kind);
  std::span<std::uint8_t> Bytes() { return {bytes_.data(), size_}; }
  std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), size_}; }
  // Two lower-case hex digits a byte, as md5sum and sha256sum write it.
  std::string Hex() const;

 private:
  std::array<std::uint8_t, kMostBytes> bytes_{};
  std::size_t size_;
};

class Digest {
 public:
  explicit Digest(DigestKind kind);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;

  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view bytes) {
    Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // The digest of everything given; the object takes no more input after it.
  DigestValue Finish();

 private:
  struct State;
  DigestKind kind_;
  std::unique_ptr<State> state_;
};

}  // namespace brasq

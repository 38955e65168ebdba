#pragma once
// Every Win32 resource that the program or its tests own, in a wrapper that
// releases it exactly once: kernel handles, registry keys, GDI objects, global
// and local memory, hash objects of the system's cryptography (CNG), and the
// opened clipboard.
#include <windows.h>
#include <bcrypt.h>

#include <utility>

namespace brasq {

// Owns one handle of a kind described by Traits: its type, the value that
// means "none", whether a value is a handle at all, and how it is released.
template <typename Traits>
class Scoped {
 public:
  using Handle = typename Traits::Handle;

  Scoped() = default;
  explicit Scoped(Handle handle) : handle_(handle) {}
  ~Scoped() { Reset(); }
  Scoped(Scoped&& other) noexcept : handle_(other.Release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  Handle Get() const { return handle_; }
  explicit operator bool() const { return Traits::IsValid(handle_); }
  // Gives the handle up without releasing it (to whoever takes it over).
  Handle Release() { return std::exchange(handle_, Traits::None()); }
  void Reset(Handle handle = Traits::None()) {
    if (Traits::IsValid(handle_)) Traits::Close(handle_);
    handle_ = handle;
  }
  // For the calls that hand a new handle out through a pointer.
  Handle* Receive() {
    Reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::None();
};

namespace scoped_traits {

// Kernel objects (files, processes, threads): CreateFile says "none" with
// INVALID_HANDLE_VALUE, most other calls with null.
struct KernelHandle {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { ::CloseHandle(handle); }
};

struct RegistryKey {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle key) { return key != nullptr; }
  static void Close(Handle key) { ::RegCloseKey(key); }
};

template <typename Object>
struct GdiObject {
  using Handle = Object;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle object) { return object != nullptr; }
  static void Close(Handle object) { ::DeleteObject(object); }
};

struct GlobalMemory {
  using Handle = HGLOBAL;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle memory) { return memory != nullptr; }
  static void Close(Handle memory) { ::GlobalFree(memory); }
};

struct LocalMemory {
  using Handle = HLOCAL;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle memory) { return memory != nullptr; }
  static void Close(Handle memory) { ::LocalFree(memory); }
};

struct CngAlgorithm {
  using Handle = BCRYPT_ALG_HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle algorithm) { return algorithm != nullptr; }
  static void Close(Handle algorithm) { ::BCryptCloseAlgorithmProvider(algorithm, 0); }
};

struct CngHash {
  using Handle = BCRYPT_HASH_HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle hash) { return hash != nullptr; }
  static void Close(Handle hash) { ::BCryptDestroyHash(hash); }
};

}  // namespace scoped_traits

using ScopedHandle = Scoped<scoped_traits::KernelHandle>;
using ScopedHkey = Scoped<scoped_traits::RegistryKey>;
template <typename Object>
using ScopedGdiObject = Scoped<scoped_traits::GdiObject<Object>>;
using ScopedFont = ScopedGdiObject<HFONT>;
// Memory that the clipboard or a drop takes over once handed to it (Release()).
using ScopedGlobal = Scoped<scoped_traits::GlobalMemory>;
using ScopedLocal = Scoped<scoped_traits::LocalMemory>;
using ScopedCngAlgorithm = Scoped<scoped_traits::CngAlgorithm>;
using ScopedCngHash = Scoped<scoped_traits::CngHash>;

// The clipboard, open for `owner` as long as this lives. Another program may
// hold it for a moment; `attempts` tries, 20 ms apart, wait that out.
class ScopedClipboard {
 public:
  explicit ScopedClipboard(HWND owner, int attempts = 1) {
    for (int attempt = 0; attempt < attempts && !open_; ++attempt) {
      if (attempt > 0) ::Sleep(20);
      open_ = ::OpenClipboard(owner) != 0;
    }
  }
  ~ScopedClipboard() {
    if (open_) ::CloseClipboard();
  }
  ScopedClipboard(const ScopedClipboard&) = delete;
  ScopedClipboard& operator=(const ScopedClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

// Global memory locked for reading or writing as long as this lives.
template <typename T>
class LockedGlobal {
 public:
  explicit LockedGlobal(HGLOBAL memory) : memory_(memory), data_(static_cast<T*>(::GlobalLock(memory))) {}
  ~LockedGlobal() {
    if (data_) ::GlobalUnlock(memory_);
  }
  LockedGlobal(const LockedGlobal&) = delete;
  LockedGlobal& operator=(const LockedGlobal&) = delete;
  T* Get() const { return data_; }

 private:
  HGLOBAL memory_;
  T* data_;
};

}  // namespace brasq

#pragma once
// A shared library opened at run time, for a feature that only some runs ask
// for: a run that does not ask never maps it, nor what it depends on, so it
// starts as fast as a program that links only the C++ runtime. POSIX only; the
// Windows build links what it uses.
#include <string>

namespace brasq {

class SharedLibrary {
 public:
  // Opens the library `fileName` (a soname such as "libarchive.so.13", looked
  // up as the dynamic linker looks up a program's libraries, or a path) with
  // every symbol bound at once, its symbols kept to itself.
  explicit SharedLibrary(const std::string& fileName);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // The address of `name`, or null (with Problem() saying why) when the library
  // is not loaded or does not define it.
  void* Symbol(const char* name);
  // Why the opening or the last symbol failed, in the dynamic linker's words.
  const std::string& Problem() const { return problem_; }

 private:
  void* handle_ = nullptr;
  std::string problem_;
};

}  // namespace brasq

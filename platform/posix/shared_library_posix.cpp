/*
 * Loads a shared library with dlopen, resolving every symbol at once and keeping its symbols from
 * later loaded libraries, and records the linker's message whenever loading or lookup fails.
 */
#include <dlfcn.h>

#include "platform/shared_library.h"

namespace brasq {
namespace {

std::string LastProblem() {
  const char* problem = ::dlerror();
  return problem ? problem : "the dynamic linker gave no reason";
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& fileName) : handle_(::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) problem_ = LastProblem();
}

SharedLibrary::~SharedLibrary() {
  if (handle_) ::dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) {
  if (!handle_) return nullptr;
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (!address) problem_ = LastProblem();
  return address;
}

}  // namespace brasq

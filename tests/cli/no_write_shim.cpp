// Preloaded into a run (LD_PRELOAD) to show that it writes no file: every call
// that would open a file for writing, create one or change a folder is refused
// and told on standard error as "brasq-write-open: CALL PATH". Openings for
// reading pass through to the C library; they take no mode argument, which
// only creating a file needs.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

void Tell(const char* call, const char* path) {
  const char* parts[] = {"brasq-write-open: ", call, " ", path ? path : "(none)", "\n"};
  for (const char* part : parts) static_cast<void>(::write(2, part, std::strlen(part)));
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool WritesTo(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

int Refuse(const char* call, const char* path) {
  Tell(call, path);
  errno = EACCES;
  return -1;
}

FILE* RefuseStream(const char* call, const char* path) {
  Refuse(call, path);
  return nullptr;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  if (flags & kWriteFlags) return Refuse("open", path);
  return Next<int (*)(const char*, int, ...)>("open")(path, flags);
}

int open64(const char* path, int flags, ...) {
  if (flags & kWriteFlags) return Refuse("open64", path);
  return Next<int (*)(const char*, int, ...)>("open64")(path, flags);
}

int openat(int folder, const char* path, int flags, ...) {
  if (flags & kWriteFlags) return Refuse("openat", path);
  return Next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags);
}

int openat64(int folder, const char* path, int flags, ...) {
  if (flags & kWriteFlags) return Refuse("openat64", path);
  return Next<int (*)(int, const char*, int, ...)>("openat64")(folder, path, flags);
}

int creat(const char* path, mode_t) { return Refuse("creat", path); }
int creat64(const char* path, mode_t) { return Refuse("creat64", path); }

FILE* fopen(const char* path, const char* mode) {
  if (WritesTo(mode)) return RefuseStream("fopen", path);
  return Next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (WritesTo(mode)) return RefuseStream("fopen64", path);
  return Next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

FILE* freopen(const char* path, const char* mode, FILE* stream) {
  if (WritesTo(mode)) return RefuseStream("freopen", path);
  return Next<FILE* (*)(const char*, const char*, FILE*)>("freopen")(path, mode, stream);
}

FILE* tmpfile() { return RefuseStream("tmpfile", nullptr); }
FILE* tmpfile64() { return RefuseStream("tmpfile64", nullptr); }
int mkstemp(char* pattern) { return Refuse("mkstemp", pattern); }
int mkostemp(char* pattern, int) { return Refuse("mkostemp", pattern); }
int mkdir(const char* path, mode_t) { return Refuse("mkdir", path); }
int mkdirat(int, const char* path, mode_t) { return Refuse("mkdirat", path); }
int symlink(const char*, const char* path) { return Refuse("symlink", path); }
int link(const char*, const char* path) { return Refuse("link", path); }
int rename(const char*, const char* path) { return Refuse("rename", path); }

}  // extern "C"

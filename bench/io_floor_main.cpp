// The floors a whole run of the command line is measured against, as a
// process of its own: for each path of a list (one a line), open it, read its
// first 64 KiB with one call and close it; with --stat, look at the path first
// (one stat), as a program that refuses what is not a regular file must.
//   brasq-bench-floor [--stat] LIST
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool stats = argc == 3 && std::strcmp(argv[1], "--stat") == 0;
  if (argc != 2 && !stats) {
    std::cerr << "usage: brasq-bench-floor [--stat] LIST\n";
    return 2;
  }
  std::ifstream list(argv[argc - 1]);
  std::vector<char> buffer(64 * 1024);
  std::string path;
  while (std::getline(list, path)) {
    struct stat info {};
    if (stats && ::stat(path.c_str(), &info) != 0) return 1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::pread(fd, buffer.data(), buffer.size(), 0) < 0) return 1;
    ::close(fd);
  }
  return list.bad() ? 1 : 0;
}

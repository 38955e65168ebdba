// Writes the realistic batch of the benchmarks into a folder, for measurements
// run from outside brasq-bench (the Python module's, bench/python_bench.py).
//   brasq-bench-images OUT-FOLDER
#include <filesystem>
#include <iostream>

#include "bench/bench_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: brasq-bench-images OUT-FOLDER\n";
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  const auto paths = brasq::bench::WriteRealisticImages(argv[1]);
  std::cout << paths.size() << " images in " << argv[1] << "\n";
  return 0;
}

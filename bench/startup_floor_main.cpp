// The floor a start-up is measured against: a C++ program that links only the
// C++ runtime and writes one line, as a run over an empty list writes nothing.
//   brasq-bench-hello
#include <iostream>

int main() {
  std::cout << "hello\n";
  return 0;
}

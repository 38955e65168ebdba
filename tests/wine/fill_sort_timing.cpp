// Times the list's fill (GetAPIList) and a header-click sort of 32,768 rows in the real
// window, each until the list has painted, and prints the medians in ms.
//   fill_sort_timing.exe [ROUNDS]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>

#include "tests/wine/window_bench.h"

namespace {

constexpr int kRows = 32768;

// The names' bytes, and declares that view them.
struct ManyDeclares {
  std::vector<std::string> names;
  std::vector<brasq::Declare> declares;
};

ManyDeclares Many() {
  ManyDeclares many;
  many.names.reserve(2 * kRows);
  for (int i = 0; i < kRows; ++i) {
    // Names out of order, so the sort has work to do.
    const int scrambled = static_cast<int>((static_cast<unsigned>(i) * 40503u) % kRows);
    many.names.push_back("Function" + std::to_string(scrambled));
    many.names.push_back("lib" + std::to_string(i % 97) + ".dll");
  }
  for (int i = 0; i < kRows; ++i) many.declares.push_back({many.names[2 * i], many.names[2 * i + 1]});
  return many;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using Clock = std::chrono::steady_clock;
  const int rounds = argc > 1 ? std::max(1, static_cast<int>(std::wcstol(argv[1], nullptr, 10))) : 9;
  brasq::testing::WindowBench bench;
  const ManyDeclares many = Many();
  const HWND list = bench.Control(brasq::kListViewId);
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

  std::vector<double> fills, sorts;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    bench.program.form.ShowDeclares(many.declares, L"Z:\\bench\\many.exe");
    ::UpdateWindow(list);
    const auto filled = Clock::now();
    bench.program.form.LV1_ColumnClick(round % 2 + 1);
    ::UpdateWindow(list);
    const auto sorted = Clock::now();
    fills.push_back(ms(filled - start));
    sorts.push_back(ms(sorted - filled));
  }
  const auto count = ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  std::printf("rows %lld, rounds %d: fill %.1f ms, sort %.1f ms, fill+sort %.1f ms (medians)\n",
              static_cast<long long>(count), rounds, Median(fills), Median(sorts), Median(fills) + Median(sorts));
  return count == kRows ? 0 : 1;
}

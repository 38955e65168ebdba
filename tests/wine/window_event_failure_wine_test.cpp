// An exception that escapes one of Form1's events in the real window: the user
// is told in a message box, and the window goes on taking files.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/wine/window_bench.h"

namespace brasq::testing {
namespace {

struct FailureCase {
  const char* name;
  std::function<void()> fail;
  std::u16string told;
};

TEST(WindowEventFailureWine, IsToldInAMessageBoxAndTheWindowGoesOn) {
  const FailureCase cases[] = {
      {"a standard exception: its text is shown", [] { throw std::runtime_error("no room for the box"); },
       u"此操作因内部错误未能完成：no room for the box"},
      {"anything else: the failure alone", [] { throw 42; }, u"此操作因内部错误未能完成。"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowBench bench;
    // The load's own message box fails once, inside the drop's event.
    bool failed = false;
    bench.messages.onShow = [&] {
      if (failed) return;
      failed = true;
      c.fail();
    };
    bench.Drop({bench.folder.WriteOther(L"other.exe")});
    ASSERT_EQ(bench.messages.shown.size(), 2u);
    EXPECT_EQ(bench.messages.shown[1].text, c.told);
    EXPECT_EQ(bench.messages.shown[1].icon, MessageIcon::Stop);

    bench.Drop({bench.folder.WriteImage(L"sample.exe", {{"kernel32", "Sleep"}})});
    EXPECT_EQ(bench.Rows(), (WideRows{{L"Sleep", L"kernel32.dll"}}));
  }
}

}  // namespace
}  // namespace brasq::testing

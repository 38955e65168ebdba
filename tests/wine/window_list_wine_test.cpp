// Files into the real window (drops, the Open dialog, message boxes) and the
// list out of it (rows, panels, header clicks, the clipboard), under the double-
// byte ANSI code page 936.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/win32/wide_text.h"
#include "tests/win32/clipboard_text.h"
#include "tests/win32/pump.h"
#include "tests/wine/window_bench.h"
#include "platform/code_page.h"
#include "ui/load_message.h"

namespace brasq::testing {
namespace {

// Three of the libraries have no dot and one already holds .dll, so both branches of the .dll rule
// are used.
const std::vector<fixtures::StoredDeclare> kDeclares = {
    {"user32", "MessageBoxA"}, {"kernel32", "Sleep"}, {"advapi32.dll", "RegOpenKeyA"}, {"gdi32", "BitBlt"}};
// Expected rows in table order: the dotless libraries get .dll and advapi32.dll stays as given.
const WideRows kRows = {{L"MessageBoxA", L"user32.dll"},
                        {L"Sleep", L"kernel32.dll"},
                        {L"RegOpenKeyA", L"advapi32.dll"},
                        {L"BitBlt", L"gdi32.dll"}};

std::wstring Line(const std::wstring& name, const std::wstring& library) {
  // Pads the name to 50 characters with at least one space: Beep gets 46 spaces, and a
  // 60-character name gets one.
  return name + std::wstring(name.size() < 50 ? 50 - name.size() : 1, L' ') + library + L"\r\n";
}

std::wstring Lines(const WideRows& rows) {
  std::wstring text;
  for (const auto& [name, library] : rows) text += Line(name, library);
  return text;
}

std::string Ansi(const std::wstring& text) {
  // The first call measures the converted size and the second fills a string of exactly that size;
  // since the length is explicit, no terminator is written.
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

TEST(WindowListWine, RunsUnderTheDoubleByteCodePage936) {
  // The Chinese texts and the byte rule are tested against a real double-byte
  // code page; the test command sets LC_ALL=zh_CN.UTF-8 for that.
  EXPECT_EQ(::GetACP(), 936u);
}

TEST(WindowListWine, DroppedImageFillsTheRowsAndPanels) {
  WindowBench bench;
  const std::wstring path = bench.folder.WriteImage(L"sample.exe", kDeclares);
  bench.Drop({path});
  EXPECT_EQ(bench.Rows(), kRows);
  EXPECT_EQ(bench.Panel(1), L"计数: 4");
  EXPECT_EQ(bench.Panel(2), path);
  EXPECT_TRUE(bench.messages.shown.empty());
}

TEST(WindowListWine, NamesBecomeTextOneBytePerCharacter) {
  WindowBench bench;
  // "\xC4\xE3\xBA\xC3" is 你好 in GBK, but each byte is turned into text alone.
  const std::string name = "Get\xC4\xE3\xBA\xC3";
  // Both the function and the library name hold high bytes, so the byte-by-byte rule is checked in
  // both columns.
  bench.Drop({bench.folder.WriteImage(L"bytes.exe", {{"k\xB0\xA1", name}})});
  const WideRows rows = bench.Rows();
  ASSERT_EQ(rows.size(), 1u);
  // Equal lengths show that each byte became one character and no two bytes were read as one.
  EXPECT_EQ(rows[0].first.size(), name.size()) << "one character per byte";
  EXPECT_EQ(rows[0].first.substr(0, 3), L"Get");
  EXPECT_EQ(rows[0].first.find_first_of(L"你好"), std::wstring::npos) << "bytes are never joined with a neighbour";
  // The library gains .dll after its bytes, so its length is the byte count plus four.
  EXPECT_EQ(rows[0].second.size(), std::string("k\xB0\xA1.dll").size());
  // The window shows the bytes widened one by one through the ANSI code page.
  EXPECT_EQ(rows[0].first, WideFromText(TextFromBytes(name)));
  EXPECT_EQ(rows[0].second, WideFromText(TextFromBytes("k\xB0\xA1.dll")));
}

TEST(WindowListWine, PathsTheAnsiCodePageCannotSpellStillLoad) {
  WindowBench bench;
  // Hebrew and Thai have no place in code page 936.
  const std::wstring path = bench.folder.WriteImage(L"\u05D0\u05D1 \u0E01\u0E02.exe", kDeclares);
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
  ASSERT_TRUE(lossy) << "the path must be one that the ANSI code page cannot represent";
  bench.Drop({path});
  EXPECT_EQ(bench.Rows(), kRows);
  EXPECT_EQ(bench.Panel(2), path);
}

TEST(WindowListWine, OnlyTheFirstDroppedPathCounts) {
  WindowBench bench;
  const std::wstring good = bench.folder.WriteImage(L"good.exe", kDeclares);
  bench.Drop({bench.folder.WriteOther(L"first.txt"), good});
  // The first path is not an image, so it is rejected with one Stop box, and the good second path
  // is never tried.
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.messages.shown[0].text, kFormatMessage);
  EXPECT_EQ(bench.messages.shown[0].icon, MessageIcon::Stop);
  EXPECT_TRUE(bench.Rows().empty());
  EXPECT_EQ(bench.Panel(1), L"");

  // Now the good path comes first and the bad one is ignored, so the count of boxes stays at one.
  bench.Drop({good, bench.folder.WriteOther(L"second.txt")});
  EXPECT_EQ(bench.Rows(), kRows);
  EXPECT_EQ(bench.messages.shown.size(), 1u);
}

TEST(WindowListWine, FoldersAndMissingFilesAreIgnoredSilently) {
  WindowBench bench;
  const std::wstring path = bench.folder.WriteImage(L"kept.dll", kDeclares);
  bench.Drop({path});
  // Neither a folder nor a missing file shows a box or changes the rows and the path panel.
  bench.Drop({bench.folder.Path().native()});
  bench.Drop({(bench.folder.Path() / L"missing.exe").native()});
  EXPECT_TRUE(bench.messages.shown.empty());
  EXPECT_EQ(bench.Rows(), kRows);
  EXPECT_EQ(bench.Panel(2), path);
}

TEST(WindowListWine, RejectedDropKeepsTheRowsPanelsAndCopy) {
  WindowBench bench;
  const std::wstring path = bench.folder.WriteImage(L"kept.ocx", kDeclares);
  bench.Drop({path});
  bench.Drop({bench.folder.WriteOther(L"plain.exe")});
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.Rows(), kRows);
  EXPECT_EQ(bench.Panel(1), L"计数: 4");
  EXPECT_EQ(bench.Panel(2), path);
  // Copy still works from the rows that the rejected drop left in place.
  bench.Press(kCopyButtonId);
  EXPECT_EQ(ClipboardText(), Lines(kRows));
}

TEST(WindowListWine, HeaderClicksSortAndCopyFollowsTheOrderShown) {
  WindowBench bench;
  bench.Drop({bench.folder.WriteImage(L"sort.exe", kDeclares)});
  // Ascending by library (advapi32, gdi32, kernel32, user32) gives rows 2, 3, 1 and 0; a second
  // click on the same header gives the reverse.
  const WideRows byLibrary = {kRows[2], kRows[3], kRows[1], kRows[0]};
  const WideRows byLibraryDown = {kRows[0], kRows[1], kRows[3], kRows[2]};
  // Ascending by function: BitBlt, MessageBoxA, RegOpenKeyA, Sleep.
  const WideRows byFunction = {kRows[3], kRows[0], kRows[2], kRows[1]};
  bench.ClickHeader(2);
  EXPECT_EQ(bench.Rows(), byLibrary);
  bench.Press(kCopyButtonId);
  EXPECT_EQ(ClipboardText(), Lines(byLibrary));
  bench.ClickHeader(2);
  EXPECT_EQ(bench.Rows(), byLibraryDown);
  bench.ClickHeader(1);
  EXPECT_EQ(bench.Rows(), byFunction);

  // A new fill comes in list order; the next click on "引用函数" reverses the last sort.
  bench.Drop({bench.folder.WriteImage(L"again.exe", kDeclares)});
  EXPECT_EQ(bench.Rows(), kRows);
  bench.Press(kCopyButtonId);
  EXPECT_EQ(ClipboardText(), Lines(kRows));
  bench.ClickHeader(1);
  // The last sort was ascending by function, so this click sorts descending even though the fill
  // came in table order: Sleep, RegOpenKeyA, MessageBoxA, BitBlt.
  EXPECT_EQ(bench.Rows(), (WideRows{kRows[1], kRows[2], kRows[0], kRows[3]}));
}

TEST(WindowListWine, CopyPutsUnicodeTextAndWindowsMakesTheAnsiText) {
  WindowBench bench;
  const std::wstring longName(60, L'L');
  bench.Drop({bench.folder.WriteImage(L"copy.exe", {{"user32", std::string(60, 'L')}, {"kernel32", "Beep"}})});
  bench.Press(kCopyButtonId);
  const std::wstring expected = longName + L" user32.dll\r\n" + Line(L"Beep", L"kernel32.dll");
  EXPECT_EQ(ClipboardText(), expected);
  // Only Unicode text is put on the clipboard, so the ANSI form must be the one the system makes
  // from it through code page 936.
  EXPECT_EQ(ClipboardAnsiText(), Ansi(expected));
}

TEST(WindowListWine, CopyOfAnEmptyListPutsTheEmptyText) {
  WindowBench bench;
  {
    // Seeds the clipboard with other text first, so an empty result shows that Copy replaced it.
    const ScopedClipboard clipboard(nullptr, /*attempts=*/50);
    ASSERT_TRUE(clipboard);
    ::EmptyClipboard();
    const std::wstring before = L"before";
    ScopedGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, (before.size() + 1) * sizeof(wchar_t)));
    std::memcpy(LockedGlobal<wchar_t>(memory.Get()).Get(), before.c_str(), (before.size() + 1) * sizeof(wchar_t));
    // Once SetClipboardData succeeds, the clipboard owns the memory, so it is released from the
    // guard only then.
    if (::SetClipboardData(CF_UNICODETEXT, memory.Get())) memory.Release();
  }
  bench.Press(kCopyButtonId);
  EXPECT_EQ(ClipboardText(), L"");
}

// Waits on another thread for a dialog owned by `owner` and hands it to
// `answer`; the dialog's own modal loop on the test thread serves the calls.
class DialogAnswerer {
 public:
  // The thread polls every 50 ms for up to 20 s; answer runs on that thread while Press, on the
  // test thread, is blocked in the dialog's modal loop.
  DialogAnswerer(HWND owner, std::function<void(HWND)> answer)
      : thread_([this, owner, answer = std::move(answer)] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < deadline) {
            if (HWND dialog = FindOwned(owner)) {
              answer(dialog);
              answered_ = true;
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  // Joins before the captured references go out of scope; a joinable std::thread would end the
  // program when destroyed.
  ~DialogAnswerer() {
    if (thread_.joinable()) thread_.join();
  }
  // Blocks until the thread has answered or given up, so answered_ and anything answer wrote are
  // complete when read.
  bool Answered() {
    if (thread_.joinable()) thread_.join();
    return answered_;
  }

 private:
  // Finds the first visible window of the standard dialog class #32770 that owner owns; returning
  // FALSE stops EnumWindows at that match.
  static HWND FindOwned(HWND owner) {
    struct Search {
      HWND owner, found;
    } search{owner, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
          auto* s = reinterpret_cast<Search*>(context);
          wchar_t name[16] = {};
          ::GetClassNameW(window, name, 16);
          if (std::wstring(name) == L"#32770" && ::GetWindow(window, GW_OWNER) == s->owner &&
              ::IsWindowVisible(window)) {
            s->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // Declared before thread_, so it is set up before the thread can write it.
  std::atomic<bool> answered_{false};
  std::thread thread_;
};

std::vector<std::wstring> ComboTexts(HWND combo) {
  std::vector<std::wstring> texts;
  const auto count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The length excludes the terminator, so one extra character is allocated; the text is then
    // cut to the length CB_GETLBTEXT returns.
    std::wstring text(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    texts.push_back(text);
  }
  return texts;
}

constexpr int kFileNameBox = 0x47c;  // cmb13
constexpr int kFilterBox = 0x470;    // cmb1

TEST(WindowListWine, OpenDialogChoosesAFileThroughItsFilter) {
  WindowBench bench;
  const std::wstring path = bench.folder.WriteImage(L"chosen \u05D0.dll", kDeclares);
  std::vector<std::wstring> filters;
  int selected = -1;
  // Reads the filter list, types the full path into the file name box and posts OK, all from the
  // answering thread.
  DialogAnswerer answerer(bench.Main(), [&](HWND dialog) {
    filters = ComboTexts(::GetDlgItem(dialog, kFilterBox));
    selected = static_cast<int>(::SendMessageW(::GetDlgItem(dialog, kFilterBox), CB_GETCURSEL, 0, 0));
    ::SendMessageW(::GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  bench.Press(kOpenButtonId);
  ASSERT_TRUE(answerer.Answered());
  EXPECT_EQ(filters, (std::vector<std::wstring>{L"for VB(*.exe;*.dll;*.ocx)", L"所有文件(*.*)"}));
  // Index 0 is the first filter, the one for .exe, .dll and .ocx files.
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(bench.Rows(), kRows);
  EXPECT_EQ(bench.Panel(2), path);
}

TEST(WindowListWine, CancelledOpenDialogChangesNothing) {
  WindowBench bench;
  const std::wstring path = bench.folder.WriteImage(L"before.exe", kDeclares);
  bench.Drop({path});
  // Cancel must leave the earlier rows and path unchanged and show no box.
  DialogAnswerer answerer(bench.Main(), [](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
  bench.Press(kOpenButtonId);
  ASSERT_TRUE(answerer.Answered());
  EXPECT_TRUE(bench.messages.shown.empty());
  EXPECT_EQ(bench.Rows(), kRows);
  EXPECT_EQ(bench.Panel(2), path);
}

TEST(WindowListWine, LoadMessagesAreModalBoxesOwnedByTheWindow) {
  ShowOnlyStartup startup;
  // No recorder is given, so LoadFile shows a real box that the answering thread must close.
  Form1Program program(::GetModuleHandleW(nullptr), startup);  // real message boxes
  program.form.Form_Load();
  Pump();
  struct Seen {
    std::wstring text, title;
    bool hasText = false, stopIcon = false, ownerDisabled = false;
  } seen;
  // The text to look for is set before the thread starts, because the callback compares each
  // child's text against it.
  seen.text = WideFromText(kFormatMessage);
  DialogAnswerer answerer(program.window.Handle(), [&](HWND box) {
    wchar_t title[64] = {};
    ::GetWindowTextW(box, title, 64);
    seen.title = title;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM context) -> BOOL {
          auto* s = reinterpret_cast<Seen*>(context);
          wchar_t buffer[128] = {};
          ::GetWindowTextW(child, buffer, 128);
          if (s->text == buffer) s->hasText = true;
          // A stop box shows the system IDI_HAND icon in a static icon control.
          if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
              reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0)) == ::LoadIconW(nullptr, IDI_HAND)) {
            s->stopIcon = true;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // A disabled owner while the box is open shows that the box is modal to the window.
    seen.ownerDisabled = !::IsWindowEnabled(::GetWindow(box, GW_OWNER));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  const fixtures::FixtureFolder folder(L"brasq-message");
  EXPECT_FALSE(program.form.LoadFile(folder.WriteOther(L"not-an-image.exe")));
  ASSERT_TRUE(answerer.Answered());
  EXPECT_EQ(seen.title, L"提示");
  EXPECT_TRUE(seen.hasText);
  EXPECT_TRUE(seen.stopIcon);
  EXPECT_TRUE(seen.ownerDisabled) << "modal to the window";
  ::DestroyWindow(program.window.Handle());
  Pump();
}

}  // namespace
}  // namespace brasq::testing

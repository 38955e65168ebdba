/*
 * Gives Form1 in-memory versions of the platform services it calls. Each one keeps its calls or
 * values in public fields that tests read afterwards. FormBench owns one of each, together with a
 * Loader and a fixture folder, and builds its Form1 from references to them. The member order
 * decides construction and destruction.
 */
#pragma once
// Stand-ins for the platform side of Form1, recording what the logic did.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/loader.h"
#include "platform/message_box.h"
#include "tests/fixtures/fixture_folder.h"
#include "ui/form1.h"

namespace brasq::testing {

struct ShownMessage {
  std::u16string text;
  MessageIcon icon;
};

class RecordingMessages final : public MessageBoxService {
 public:
  // The caption is ignored; onShow, if set, runs after the message is recorded, so a test can act
  // while a message is up.
  void ShowMessage(std::u16string_view text, std::u16string_view, MessageIcon icon) override {
    shown.push_back({std::u16string(text), icon});
    if (onShow) onShow();
  }
  std::vector<ShownMessage> shown;
  std::function<void()> onShow;
};

// Every getter returns a constant and every setter is dropped, so placement logic sees the same
// window each time.
class FakeWindow final : public WindowPlacement {
 public:
  void SetListFont(std::u16string_view, float) override {}
  void SetTopMost(bool) override {}
  float ScreenWidthTwips() const override { return 15360; }
  float ScreenHeightTwips() const override { return 11520; }
  float Left() const override { return 0; }
  float Top() const override { return 0; }
  float Width() const override { return 8340; }
  float Height() const override { return 5355; }
  void SetLeft(float) override {}
  void SetTop(float) override {}
  void SetWidth(float) override {}
  void SetHeight(float) override {}
  WindowState GetWindowState() const override { return WindowState::Normal; }
  void SetWindowState(WindowState) override {}
  void Show() override {}
};

class FakeListView final : public ListViewDisplay {
 public:
  // Each count shown is kept in order; redraws are only counted.
  void ShowRows(std::size_t count) override { shownCounts.push_back(count); }
  void RedrawRows() override { ++redraws; }
  std::vector<std::size_t> shownCounts;
  int redraws = 0;
};

class FakeStatusBar final : public StatusPanels {
 public:
  void SetPanelText(int panel, std::u16string_view text) override { panels[panel] = std::u16string(text); }
  std::map<int, std::u16string> panels;
};

class FakeClipboard final : public Clipboard {
 public:
  void Clear() override {
    calls.push_back("Clear");
    // Clear leaves no text at all, which a test can tell apart from an empty string set by
    // SetText.
    text.reset();
  }
  void SetText(std::u16string_view value) override {
    calls.push_back("SetText");
    text = std::u16string(value);
  }
  std::vector<std::string> calls;
  std::optional<std::u16string> text;
};

class FakeOpenDialog final : public OpenFileDialog {
 public:
  // Each filter is recorded, and every call returns the same choice.
  std::optional<PathText> ShowOpen(std::u16string_view filter) override {
    filters.push_back(std::u16string(filter));
    return choice;
  }
  std::optional<PathText> choice;  // nothing: the user cancels
  std::vector<std::u16string> filters;
};

// Answers from the real file system unless a path has its own answer.
class FakeFiles final : public FileQuery {
 public:
  struct Answer {
    int exists;
    std::uint32_t attributes;
  };
  int PathExists(const PathText& path) const override {
    // A per-path answer overrides the real file system; otherwise existence is 1 or 0.
    if (auto it = answers.find(path); it != answers.end()) return it->second.exists;
    return std::filesystem::exists(path) ? 1 : 0;
  }
  std::uint32_t FileAttributes(const PathText& path) const override {
    if (auto it = answers.find(path); it != answers.end()) return it->second.attributes;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Errors and missing paths give kInvalidFileAttributes; folders give the folder flag, and
    // anything else gives 0x20, the Win32 FILE_ATTRIBUTE_ARCHIVE.
    if (error || !std::filesystem::exists(status)) return kInvalidFileAttributes;
    return std::filesystem::is_directory(status) ? kFileAttributeDirectory : 0x20u;
  }
  std::map<PathText, Answer> answers;
};

class FakeDrop final : public DroppedData {
 public:
  explicit FakeDrop(std::vector<PathText> files, unsigned format = kFileListFormat)
      : files_(std::move(files)), format_(format) {}
  bool GetFormat(unsigned format) const override { return format == format_; }
  // Only the format given at construction is offered, and files are counted only for the file-list
  // format, so a drop of another format shows none.
  std::size_t FileCount() const override { return format_ == kFileListFormat ? files_.size() : 0; }
  // Positions are 1-based; 0 or one past the count makes at() throw std::out_of_range.
  PathText File(std::size_t position) const override { return files_.at(position - 1); }

 private:
  std::vector<PathText> files_;
  unsigned format_;
};

// Raises nothing: the window stays as created.
class NoStartup final : public FormStartup {
 public:
  void Form_Load(WindowPlacement&, const OpenFileInWindow&) override {}
  void Form_Unload(const WindowPlacement&) override {}
};

// A Form1 over fakes, with a folder of fixture images that goes away with it.
class FormBench {
 public:
  FormBench() = default;
  // Copying is removed because form holds references to members of this bench, and a copy would
  // still refer to the original's.
  FormBench(const FormBench&) = delete;
  FormBench& operator=(const FormBench&) = delete;

  std::vector<std::pair<std::u16string, std::u16string>> Rows() const;

  // Declared first, so it is destroyed last, after every other member.
  fixtures::FixtureFolder folder{"brasq-ui"};

  RecordingMessages messages;
  Loader loader;
  FakeWindow window;
  FakeListView listView;
  FakeStatusBar statusBar;
  FakeClipboard clipboard;
  FakeOpenDialog dialog;
  FakeFiles files;
  NoStartup startup;
  // Declared last, so every service it refers to exists before it is built and outlives it.
  Form1 form{loader, {window, listView, statusBar, clipboard, dialog, files, messages}, startup};
};

std::u16string U16(std::string_view ascii);

}  // namespace brasq::testing

#pragma once
// The logic of the main window Form1, event by event, over the controls that
// the platform provides. The real window raises these events; tests raise them
// on fakes.
#include "analysis/api_list.h"
#include "platform/clipboard.h"
#include "platform/dropped_data.h"
#include "platform/file_query.h"
#include "platform/list_view.h"
#include "platform/message_box.h"
#include "platform/open_file_dialog.h"
#include "platform/status_bar.h"
#include "ui/form_startup.h"
#include "ui/list_rows.h"
#include "ui/window_placement.h"

namespace brasq {

// The platform side of the window, as the logic uses it.
struct Form1Controls {
  WindowPlacement& window;
  ListViewDisplay& listView;
  StatusPanels& statusBar;
  Clipboard& clipboard;
  OpenFileDialog& openDialog;
  FileQuery& files;
  MessageBoxService& messages;
};

// The open dialog's filter: two entries, each a description and its patterns.
inline constexpr std::u16string_view kOpenFilter =
    u"for VB(*.exe;*.dll;*.ocx)|*.exe;*.dll;*.ocx|所有文件(*.*)|*.*";
// Panel 1 shows this followed by the row count.
inline constexpr std::u16string_view kCountPrefix = u"计数: ";

class Form1 {
 public:
  Form1(AnalysisState& analysis, Form1Controls controls, FormStartup& startup)
      : analysis_(analysis), controls_(controls), startup_(startup) {}
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Start-up and close, handed to the start-up routine.
  void Form_Load() { startup_.Form_Load(*this); }
  void Form_Unload() { startup_.Form_Unload(*this); }

  // File intake: the Open button and a drop on the list.
  void cmdOpen_Click();
  void LV1_OLEDragDrop(const DroppedData& data);

  // The list: a header click sorts, the Copy button copies.
  void LV1_ColumnClick(int column);
  void cmdCopy_Click();

  // Replaces the rows with APIList and shows the count and LoadedPath.
  void GetAPIList();
  // What GetAPIList shows, for any list of entries and path.
  void ShowAPIList(const APIEntries& entries, PathView loadedPath);

  // Loads the file; when it does not load, one of the two message boxes says so.
  bool LoadAPIList(PathView path);
  WindowPlacement& Window() { return controls_.window; }
  const ListRows& LV1() const { return rows_; }

 private:
  AnalysisState& analysis_;
  Form1Controls controls_;
  FormStartup& startup_;
  ListRows rows_;
};

// True when `path` names an existing file that is not a directory.
bool IsFile(const FileQuery& files, const PathText& path);

}  // namespace brasq

#pragma once
// The logic of the main window Form1, event by event, in the order a user
// meets them, over the controls and services it is given. The real window
// (gui/) raises these events; tests raise them on fakes.
#include <span>

#include "analysis/loader.h"
#include "platform/clipboard.h"
#include "platform/file_query.h"
#include "platform/message_box.h"
#include "platform/open_file_dialog.h"
#include "ui/dropped_data.h"
#include "ui/form_startup.h"
#include "ui/list_rows.h"
#include "ui/list_view.h"
#include "ui/status_bar.h"
#include "ui/window_placement.h"

namespace brasq {

// What the logic drives: the window itself, its controls and the system
// services it uses, the message box among them.
struct Form1Controls {
  WindowPlacement& window;
  ListViewDisplay& listView;
  StatusPanels& statusBar;
  Clipboard& clipboard;
  OpenFileDialog& openDialog;
  FileQuery& files;
  MessageBoxService& messages;
};

class Form1 {
 public:
  Form1(Loader& loader, Form1Controls controls, FormStartup& startup)
      : loader_(loader), controls_(controls), startup_(startup) {}
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Start-up and close, handed to `startup`.
  void Form_Load();
  void Form_Unload();

  // The Open button: asks for a file with the open dialog and loads it.
  void cmdOpen_Click();
  // A drop on the list view LV1: loads the first dropped path that is a file.
  void LV1_OLEDragDrop(const DroppedData& data);

  // A click on column `column` (1-based) of LV1's header sorts by it.
  void LV1_ColumnClick(int column);
  // The Copy button: the list as fixed-width text on the clipboard.
  void cmdCopy_Click();

  // Loads the file (its path's double quotes removed, however it came: a
  // typed or pasted path may carry them, and a Windows file name cannot) and
  // keeps the result; true when it loaded. When it does not load, one of the
  // two message boxes says why and the last loaded result stays.
  bool LoadFile(PathView path);
  // Replaces the rows with the last loaded declares and shows their count and
  // the loaded path (GetAPIList).
  void ShowLoaded();
  // What ShowLoaded shows, for any declares and path.
  void ShowDeclares(std::span<const Declare> declares, PathView loadedPath);

  // The rows of the list view LV1, in the order shown.
  const ListRows& LV1() const { return rows_; }

 private:
  // LoadFile and, when it loads, ShowLoaded.
  void OpenFile(PathView path);

  Loader& loader_;
  // The last load that succeeded: its declares (views into the loader's
  // storage, valid until its next load) and its path.
  std::span<const Declare> loaded_;
  PathText loadedPath_;
  Form1Controls controls_;
  FormStartup& startup_;
  ListRows rows_;
};

}  // namespace brasq

// Form1's two ways in for a file while the window is open: the Open button with
// its dialog, and a file dropped on the list.
#include "ui/form1.h"
#include "ui/load_message.h"

namespace brasq {

void Form1::cmdOpen_Click() {
  // A cancel ends the handler silently; there is no IsFile test on this road.
  const std::optional<PathText> path = controls_.openDialog.ShowOpen(kOpenFilter);
  if (!path) return;
  if (LoadAPIList(*path)) GetAPIList();
}

void Form1::LV1_OLEDragDrop(const DroppedData& data) {
  if (!data.GetFormat(kFileListFormat) || data.FileCount() == 0) return;
  // Only the first path counts, even when a later one would load.
  const PathText path = data.File(1);
  // A folder or a missing file is ignored without a word.
  if (!IsFile(controls_.files, path)) return;
  if (LoadAPIList(path)) GetAPIList();
}

bool Form1::LoadAPIList(PathView path) {
  const LoadOutcome outcome = analysis_.LoadAPIList(path);
  if (outcome.IsLoaded()) return true;
  const LoadMessage message = MessageFor(outcome.status);
  controls_.messages.ShowMessage(message.text, kMessageTitle, message.icon);
  return false;
}

bool IsFile(const FileQuery& files, const PathText& path) {
  if (files.PathExists(path) <= 0) return false;
  // A failed query answers with every bit set, the directory bit included.
  return (files.FileAttributes(path) & kFileAttributeDirectory) == 0;
}

}  // namespace brasq

#include "ui/form1.h"

#include <filesystem>
#include <string>

#include "ui/copy_text.h"
#include "ui/form1_design.h"
#include "ui/is_file.h"
#include "ui/load_message.h"
#include "ui/shown_declares.h"

namespace brasq {
namespace {

std::u16string DisplayText(PathView path) { return std::filesystem::path(PathText(path)).u16string(); }

}  // namespace

void Form1::Form_Load() {
  startup_.Form_Load(controls_.window, [this](PathView path) { OpenFile(path); });
}

void Form1::Form_Unload() { startup_.Form_Unload(controls_.window); }

void Form1::cmdOpen_Click() {
  // A cancel ends the handler silently; there is no IsFile test on this road.
  const std::optional<PathText> path = controls_.openDialog.ShowOpen(form1::kOpenFilter);
  if (path) OpenFile(*path);
}

void Form1::LV1_OLEDragDrop(const DroppedData& data) {
  if (!data.GetFormat(kFileListFormat) || data.FileCount() == 0) return;
  // Only the first path counts, even when a later one would load.
  const PathText path = data.File(1);
  // A folder or a missing file is ignored without a word.
  if (IsFile(controls_.files, path)) OpenFile(path);
}

void Form1::LV1_ColumnClick(int column) {
  const auto key = static_cast<std::int16_t>(column - 1);
  if (key == rows_.SortKey()) {
    // A click on the last sort's column reverses that sort.
    rows_.SetSortOrder(rows_.GetSortOrder() == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending);
    rows_.SetSorted(true);
  } else {
    rows_.SetSorted(false);
    rows_.SetSortOrder(SortOrder::Ascending);
    rows_.SetSortKey(key);
    rows_.SetSorted(true);
  }
  // The list never stays self-sorting: later fills keep the analysis order.
  rows_.SetSorted(false);
  controls_.listView.RedrawRows();
}

void Form1::cmdCopy_Click() {
  const std::u16string text = CopyText(rows_);
  controls_.clipboard.Clear();
  controls_.clipboard.SetText(text);
}

bool Form1::LoadFile(PathView path) {
  PathText opened = WithoutQuotes(path);
  const LoadResult result = loader_.Load(opened);
  if (result.IsLoaded()) {
    loaded_ = result.declares;
    loadedPath_ = std::move(opened);
    return true;
  }
  // The loader's next load has reused the storage of the last result.
  loaded_ = {};
  const LoadMessage message = MessageFor(result.status);
  controls_.messages.ShowMessage(message.text, kMessageTitle, message.icon);
  return false;
}

void Form1::ShowLoaded() { ShowDeclares(loaded_, loadedPath_); }

void Form1::ShowDeclares(std::span<const Declare> declares, PathView loadedPath) {
  rows_.Clear();
  // Sorted is always false here, so every row lands at the end, in list order.
  for (ShownDeclare& shown : ShownDeclares(declares)) {
    const std::size_t position = rows_.Add(std::move(shown.function));
    rows_.SetSubItem(position, std::move(shown.library));
  }
  controls_.listView.ShowRows(rows_.Count());
  std::u16string count(form1::kCountPrefix);
  for (char c : std::to_string(rows_.Count())) count += static_cast<char16_t>(c);
  controls_.statusBar.SetPanelText(1, count);
  controls_.statusBar.SetPanelText(2, DisplayText(loadedPath));
}

void Form1::OpenFile(PathView path) {
  if (LoadFile(path)) ShowLoaded();
}

}  // namespace brasq

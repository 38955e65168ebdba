#include "platform/win32/open_file_dialog_win32.h"

#include <commdlg.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace brasq {
namespace {

// Room for the longest path Windows can open.
constexpr std::size_t kPathRoom = 32768;

}  // namespace

std::wstring DialogFilter(std::u16string_view filter) {
  std::wstring parts = WideFromText(filter);
  std::replace(parts.begin(), parts.end(), L'|', L'\0');
  parts.push_back(L'\0');  // the string's own terminator makes the final double NUL
  return parts;
}

std::optional<PathText> WindowOpenFileDialog::ShowOpen(std::u16string_view filter) {
  const std::wstring filterParts = DialogFilter(filter);
  std::wstring file(kPathRoom, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filterParts.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // No must-exist check: the path goes to the load as the dialog returns it.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  if (!::GetOpenFileNameW(&dialog)) return std::nullopt;
  file.resize(file.find(L'\0'));
  return file;
}

}  // namespace brasq

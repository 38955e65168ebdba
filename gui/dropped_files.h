#pragma once
#include <windows.h>
#include <shellapi.h>

#include "ui/dropped_data.h"

namespace brasq {

// The files of a WM_DROPFILES message; releases the drop when done with it.
class DroppedFiles final : public DroppedData {
 public:
  explicit DroppedFiles(HDROP drop) : drop_(drop) {}
  ~DroppedFiles() override { ::DragFinish(drop_); }
  DroppedFiles(const DroppedFiles&) = delete;
  DroppedFiles& operator=(const DroppedFiles&) = delete;

  bool GetFormat(unsigned format) const override { return format == CF_HDROP; }
  std::size_t FileCount() const override;
  PathText File(std::size_t position) const override;

 private:
  HDROP drop_;
};

}  // namespace brasq

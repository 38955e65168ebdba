#include "ui/form_layout.h"

#include <algorithm>

#include "ui/form1_design.h"

namespace brasq {
namespace {

// Room between the list and the buttons plus the room right of the buttons.
constexpr Twips kListMargin = 300;
// Room right of the buttons.
constexpr Twips kButtonMargin = 200;

}  // namespace

FormGeometry CreationGeometry() { return {form1::kListRect, form1::kOpenRect, form1::kCopyRect}; }

void Form_Resize(WindowState state, Twips width, Twips height, Twips statusBarHeight, FormGeometry& geometry) {
  if (state == WindowState::Minimized) return;
  geometry.LV1.Left = 0;
  geometry.LV1.Top = 0;
  // Each step stands alone: a size that the list cannot take is skipped.
  if (const Twips listWidth = width - geometry.cmdOpen.Width - kListMargin; listWidth >= 0) {
    geometry.LV1.Width = listWidth;
  }
  if (const Twips listHeight = height - statusBarHeight; listHeight >= 0) geometry.LV1.Height = listHeight;
  geometry.cmdOpen.Left = width - geometry.cmdOpen.Width - kButtonMargin;
  geometry.cmdCopy.Left = width - geometry.cmdCopy.Width - kButtonMargin;
}

std::array<Twips, 2> StatusPanelEdges(Twips barWidth) {
  const Twips countEdge = form1::kCountPanelWidth;
  const Twips pathWidth = std::max(form1::kPathPanelMinWidth, barWidth - form1::kSizeGripRoom - countEdge);
  return {countEdge, countEdge + pathWidth};
}

}  // namespace brasq

#pragma once
// Form_Resize: where the list and the buttons go when the client area changes,
// all in twips. The status bar docks itself to the bottom edge.
#include <array>

#include "ui/twips.h"
#include "ui/window_placement.h"

namespace brasq {

// The controls that the layout moves.
struct FormGeometry {
  TwipRect LV1, cmdOpen, cmdCopy;
  friend bool operator==(const FormGeometry&, const FormGeometry&) = default;
};

FormGeometry CreationGeometry();

// Lays the controls out for a client area of `width` × `height` with the status
// bar `statusBarHeight` high. A minimized window keeps everything; a list size
// that would fall below zero keeps that dimension as it was, while the buttons
// still move.
void Form_Resize(WindowState state, Twips width, Twips height, Twips statusBarHeight, FormGeometry& geometry);

// Right edges of the two status panels, in twips from the bar's left edge.
std::array<Twips, 2> StatusPanelEdges(Twips barWidth);

}  // namespace brasq

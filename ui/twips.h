#pragma once
// Positions and sizes of the window and its controls are kept in twips (1/1440
// inch) and turned into pixels at the window's current DPI only when a control
// is placed, so a DPI change places everything anew without rounding drift.
#include <cmath>

namespace brasq {

using Twips = double;

inline constexpr int kTwipsPerInch = 1440;

struct TwipRect {
  Twips Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

struct PixelRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline int PixelsFromTwips(Twips twips, int dpi) {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

inline Twips TwipsFromPixels(int pixels, int dpi) { return static_cast<Twips>(pixels) * kTwipsPerInch / dpi; }

inline PixelRect PixelsAt(const TwipRect& rect, int dpi) {
  return {PixelsFromTwips(rect.Left, dpi), PixelsFromTwips(rect.Top, dpi), PixelsFromTwips(rect.Width, dpi),
          PixelsFromTwips(rect.Height, dpi)};
}

}  // namespace brasq

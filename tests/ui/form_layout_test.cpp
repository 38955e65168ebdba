/*
 * Checks that Form_Resize places the list view and the two buttons from the client size and the
 * status-bar height, all in twips, and that a minimized window is left as it is. It also checks
 * that StatusPanelEdges splits the status bar with a floor on the path panel, and that twip and
 * pixel conversions round as the tests expect. CreationGeometry gives the starting layout that
 * each resize changes.
 */
#include "ui/form_layout.h"

#include <gtest/gtest.h>

#include "ui/form1_design.h"

namespace brasq {
namespace {

TEST(FormLayout, CreationSizeGivesTheListAndButtonsTheirPlaces) {
  FormGeometry geometry = CreationGeometry();
  Form_Resize(WindowState::Normal, form1::kClientWidth, form1::kClientHeight, 300, geometry);
  // The list is 1395 twips narrower than the client and as much shorter as the 300-twip status
  // bar. The buttons sit 100 twips right of the list, at tops 120 and 600.
  EXPECT_EQ(geometry.LV1, (TwipRect{0, 0, 6705, 4545}));
  EXPECT_EQ(geometry.cmdOpen, (TwipRect{6805, 120, 1095, 325}));
  EXPECT_EQ(geometry.cmdCopy, (TwipRect{6805, 600, 1095, 325}));
}

TEST(FormLayout, MaximizedWindowLaysOutLikeANormalOne) {
  FormGeometry geometry = CreationGeometry();
  // At 15360 × 10800 with a 345-twip bar, the list is 15360 − 1395 = 13965 by 10800 − 345 = 10455,
  // and the buttons go to 13965 + 100 = 14065.
  Form_Resize(WindowState::Maximized, 15360, 10800, 345, geometry);
  EXPECT_EQ(geometry.LV1, (TwipRect{0, 0, 13965, 10455}));
  EXPECT_EQ(geometry.cmdOpen.Left, 14065);
  EXPECT_EQ(geometry.cmdCopy.Left, 14065);
}

TEST(FormLayout, MinimizedWindowKeepsEverything) {
  FormGeometry geometry = CreationGeometry();
  Form_Resize(WindowState::Normal, 9000, 6000, 300, geometry);
  const FormGeometry before = geometry;
  // The minimized call passes 2400 × 0, which would shrink the list if it were applied.
  Form_Resize(WindowState::Minimized, 2400, 0, 300, geometry);
  EXPECT_EQ(geometry, before);
}

struct TooSmallCase {
  const char* name;
  Twips width, height;
  TwipRect list;  // after a first layout at 9000 × 6000
  Twips buttonLeft;
};

class FormLayoutTooSmall : public ::testing::TestWithParam<TooSmallCase> {};

TEST_P(FormLayoutTooSmall, ListKeepsTheDimensionItCannotTakeWhileButtonsMove) {
  const TooSmallCase& c = GetParam();
  FormGeometry geometry = CreationGeometry();
  Form_Resize(WindowState::Normal, 9000, 6000, 300, geometry);
  geometry.LV1.Left = 45;  // the list is put back at the corner in every case
  geometry.LV1.Top = 30;
  Form_Resize(WindowState::Normal, c.width, c.height, 300, geometry);
  EXPECT_EQ(geometry.LV1, c.list);
  EXPECT_EQ(geometry.cmdOpen.Left, c.buttonLeft);
  EXPECT_EQ(geometry.cmdCopy.Left, c.buttonLeft);
  EXPECT_EQ(geometry.cmdOpen.Top, 120);
  EXPECT_EQ(geometry.cmdCopy.Top, 600);
}

// After the 9000 × 6000 layout the list is 7605 × 5700. A negative size keeps the old value while
// zero is applied: width 1200 − 1395 = −195 keeps 7605 but the buttons still go to −195 + 100 =
// −95, and height 200 − 300 = −100 keeps 5700, while 1395 and 300 give exactly 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FormLayoutTooSmall,
    ::testing::Values(TooSmallCase{"Narrow", 1200, 3000, {0, 0, 7605, 2700}, -95},
                      TooSmallCase{"ExactlyButtonPlusMargin", 1395, 3000, {0, 0, 0, 2700}, 100},
                      TooSmallCase{"Short", 5000, 200, {0, 0, 3605, 5700}, 3705},
                      TooSmallCase{"StatusBarOnly", 5000, 300, {0, 0, 3605, 0}, 3705},
                      TooSmallCase{"Tiny", 0, 0, {0, 0, 7605, 5700}, -1295}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusPanels, PathPanelTakesTheRestButKeepsItsMinimum) {
  struct Case {
    Twips bar, pathWidth;
  };
  // The first panel edge is fixed at 2000, and the path panel gets the bar width minus 2310 with a
  // floor of 1440. So 8100 gives 5790, 12000 gives 9690 and 3750 gives exactly 1440, while 1000
  // would give −1310 and is held at 1440.
  for (const Case c : {Case{8100, 5790}, Case{12000, 9690}, Case{3750, 1440}, Case{1000, 1440}}) {
    const auto edges = StatusPanelEdges(c.bar);
    EXPECT_EQ(edges[0], 2000) << c.bar;
    EXPECT_EQ(edges[1] - edges[0], c.pathWidth) << c.bar;
  }
}

TEST(Twips, ControlsBecomePixelsAtTheWindowsDpi) {
  struct Case {
    int dpi;
    PixelRect list, open;
  };
  const TwipRect list{0, 0, 6705, 4545};
  const TwipRect open{6805, 120, 1095, 325};
  // Pixels are twips × dpi / 1440 rounded to nearest with halves going up. For example, 6705 at
  // 144 dpi is 670.5 → 671, 6705 at 120 is 558.75 → 559, and 6805 at 96 is 453.67 → 454.
  for (const Case c : {Case{96, {0, 0, 447, 303}, {454, 8, 73, 22}},
                       Case{120, {0, 0, 559, 379}, {567, 10, 91, 27}},
                       Case{144, {0, 0, 671, 455}, {681, 12, 110, 33}},
                       Case{192, {0, 0, 894, 606}, {907, 16, 146, 43}}}) {
    EXPECT_EQ(PixelsAt(list, c.dpi), c.list) << c.dpi;
    EXPECT_EQ(PixelsAt(open, c.dpi), c.open) << c.dpi;
  }
  // The reverse conversion is pixels × 1440 / dpi: 540 × 15 and 675 × 12 both give 8100.
  EXPECT_EQ(TwipsFromPixels(540, 96), 8100);
  EXPECT_EQ(TwipsFromPixels(675, 120), 8100);
}

}  // namespace
}  // namespace brasq

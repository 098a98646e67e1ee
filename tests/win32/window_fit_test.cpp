// The first window's rectangle on the work area of its monitor, at 100, 150
// and 200 % and on work areas too small for it.

#include <gtest/gtest.h>

#include <array>

#include "platform/win32/window_fit.h"

namespace vexa {
namespace {

using Corners = std::array<LONG, 4>;  // left, top, right, bottom

// RECT has no == of its own; an array can be compared and is printed element by element when a
// case fails.
Corners corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST(FirstWindow, FitsTheWorkAreaOfItsMonitor) {
  // The frame is what borders and caption add to the client size: in the first case 26 + 1280 + 16
  // = 1322 and 26 + 720 + 39 = 785. Where the window is shrunk, one side fills the work area and
  // the other follows at 16:9: 1040 - 52 = 988 high gives 1756 wide, 1778 with the frame, and
  // (1920 - 1778) / 2 = 71 on the left.
  struct Case {
    const char* why;
    RECT placed, work_area;
    SIZE client, minimum, frame;
    Corners expected;
  } cases[] = {
      {"96 DPI, fits where the system put it", {26, 26, 0, 0}, {0, 0, 1920, 1040}, {1280, 720}, {900, 560}, {16, 39},
       {26, 26, 1322, 785}},
      {"96 DPI, fits in size but placed past the edge: centred", {900, 500, 0, 0}, {0, 0, 1920, 1040}, {1280, 720},
       {900, 560}, {16, 39}, {312, 140, 1608, 899}},
      {"144 DPI on 1920 x 1080: 16:9 as tall as the work area, centred", {5, 33, 0, 0}, {0, 0, 1920, 1040},
       {1920, 1080}, {1350, 840}, {22, 52}, {71, 0, 1849, 1040}},
      {"144 DPI, taskbar on the left", {5, 33, 0, 0}, {62, 0, 1920, 1080}, {1920, 1080}, {1350, 840}, {22, 52},
       {66, 0, 1915, 1080}},
      {"192 DPI on 3840 x 2160: fits", {10, 10, 0, 0}, {0, 0, 3840, 2088}, {2560, 1440}, {1800, 1120}, {32, 70},
       {10, 10, 2602, 1520}},
      {"192 DPI on 2560 x 1440: shrunk", {0, 0, 0, 0}, {0, 0, 2560, 1392}, {2560, 1440}, {1800, 1120}, {32, 70},
       {89, 0, 2471, 1392}},
      {"96 DPI on 1024 x 768: width decides, height above the minimum", {26, 26, 0, 0}, {0, 0, 1024, 728},
       {1280, 720}, {900, 560}, {16, 39}, {0, 61, 1024, 667}},
      {"work area below the minimum: the work area, not 16:9", {26, 26, 0, 0}, {0, 0, 800, 560}, {1280, 720},
       {900, 560}, {16, 39}, {0, 0, 800, 560}},
      {"second monitor left of the primary", {-1800, 40, 0, 0}, {-1920, 0, 0, 1040}, {1280, 720}, {900, 560},
       {16, 39}, {-1800, 40, -504, 799}},
  };
  for (const auto& c : cases) {
    const RECT got = win32::first_window_rect(c.placed, c.work_area, c.client, c.minimum, c.frame);
    EXPECT_EQ(corners(got), c.expected) << c.why;
    // Checked apart from the expected corners, so a new row with a wrong expectation cannot hide a
    // window that sticks out.
    EXPECT_TRUE(got.left >= c.work_area.left && got.top >= c.work_area.top && got.right <= c.work_area.right &&
                got.bottom <= c.work_area.bottom)
        << c.why;
  }
}

// The minimum includes the frame: 900 + 16 = 916 and 560 + 39 = 599. It fits here and stays as it
// is.
TEST(FirstWindow, MinimumTrackSizeNeverExceedsTheWorkArea) {
  EXPECT_EQ(win32::minimum_track_size({916, 599}, {0, 0, 1920, 1040}).x, 916);
  EXPECT_EQ(win32::minimum_track_size({916, 599}, {0, 0, 1920, 1040}).y, 599);
  // Width and height are capped separately: 1372 becomes 1280 and 892 becomes 760.
  EXPECT_EQ(win32::minimum_track_size({1372, 892}, {0, 0, 1280, 760}).x, 1280);  // 150 % on a small screen
  EXPECT_EQ(win32::minimum_track_size({1372, 892}, {0, 0, 1280, 760}).y, 760);
}

}  // namespace
}  // namespace vexa

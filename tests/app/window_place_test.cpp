// The main window brought back onto a screen that may have changed.
#include "app/window_place.h"

#include <gtest/gtest.h>

namespace {

// Rects read as x, y, width and height; each expected placement lies inside the area and is no
// smaller than the minimum passed at the end.
TEST(WindowPlace, StaysOnTheScreen) {
  const window_rect screen{0, 0, 1280, 1024};
  struct row {
    const char* name;
    window_rect stored;
    window_rect area;
    window_rect placed;
  };
  // Worked row two: 800 + 984 passes 1280, so x becomes 1280 - 984 = 296; 700 + 728 passes 1024,
  // so y becomes 296.
  const row rows[] = {
      {"fits: unchanged", {100, 50, 984, 728}, screen, {100, 50, 984, 728}},
      {"past the right and bottom: moved back", {800, 700, 984, 728}, screen, {296, 296, 984, 728}},
      {"left of and above the screen: moved in", {-300, -20, 984, 728}, screen, {0, 0, 984, 728}},
      {"larger than a smaller screen: shrunk and placed", {200, 100, 1600, 1200}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
      {"a work area below a panel", {0, 0, 984, 728}, {0, 30, 1280, 994}, {0, 30, 984, 728}},
      {"on a second screen that is gone", {1500, 100, 984, 728}, screen, {296, 100, 984, 728}},
      {"never below the minimum", {0, 0, 100, 50}, screen, {0, 0, 200, 150}},
      {"a screen smaller than the minimum", {0, 0, 984, 728}, {0, 0, 150, 100}, {0, 0, 200, 150}},
  };
  // The 200 by 150 minimum wins even over a 150 by 100 area.
  for (const row& r : rows) EXPECT_EQ(fit_on_screen(r.stored, r.area, 200, 150), r.placed) << r.name;
}

}  // namespace

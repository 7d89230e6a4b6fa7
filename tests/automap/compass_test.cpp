#include "automap/compass.h"

#include <gtest/gtest.h>

TEST(MapCompass, HitTestOnA201PixelView) {
  struct hit_case {
    int x, y;
    int direction;
  };
  const hit_case cases[] = {
      {184, 184, 9},  {184, 10, 10},                 // the corners: down and up
      {100, 100, 0},  {112, 112, 0}, {88, 88, 0},    // the 25 x 25 dead zone round the centre
      {113, 100, 1},  {100, 50, 7},                  // east; straight above: 271 degrees is north
      {150, 150, 2},  {100, 150, 3}, {50, 150, 4},   // southeast, south, southwest
      {50, 100, 5},   {50, 50, 6},   {150, 50, 8},   // west, northwest, northeast
      {199, 100, 1},                                 // right edge between the corners
  };
  for (const auto& c : cases) EXPECT_EQ(compass_hit_test(c.x, c.y, 201, 11), c.direction) << c.x << "," << c.y;
}

TEST(MapCompass, ArrowsForA201PixelView) {
  const auto arrows = compass_arrows(201);
  EXPECT_EQ(arrows[0].centre, (compass_point{100, 18}));  // N at f - D with D = 82
  EXPECT_EQ(arrows[0].size, 16);
  EXPECT_EQ(arrows[4].centre, (compass_point{184, 184}));  // D
  EXPECT_EQ(arrows[5].centre, (compass_point{184, 16}));   // U
  EXPECT_EQ(arrows[6].centre, (compass_point{100 - 58, 100 - 58}));  // NW at D2 = 58
  EXPECT_EQ(arrows[6].size, 20);
  for (const auto& a : arrows) EXPECT_FALSE(compass_directions()[size_t(a.direction)].label.empty());
}

TEST(MapCompass, ArrowShapeUpAndEast) {
  // Size 16: u = 4, tip 16 above the centre, wings 16 to each side, shaft
  // down to 12 below.
  const auto up = arrow_polygon(0, 0, 0, 16);
  EXPECT_EQ(up[0], (compass_point{0, -16}));
  EXPECT_EQ(up[1], (compass_point{16, 0}));
  EXPECT_EQ(up[3], (compass_point{8, 12}));
  EXPECT_EQ(up[4], (compass_point{-8, 12}));
  EXPECT_EQ(up[6], (compass_point{-16, 0}));
  const auto east = arrow_polygon(10, 10, 90, 16);
  EXPECT_EQ(east[0], (compass_point{26, 10})) << "90 degrees points east";
}

TEST(MapCompass, DirectionTable) {
  const auto& d = compass_directions();
  EXPECT_EQ(d[7].command, "north");
  EXPECT_EQ(d[7].exit_bit, 1);
  EXPECT_EQ(d[9].command, "down");
  EXPECT_EQ(d[9].exit_bit, 512);
  EXPECT_EQ(d[10].label, "U");
}

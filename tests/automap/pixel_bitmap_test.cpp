// The raster operations, read back pixel by pixel.
#include "automap/pixel_bitmap.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using point = std::pair<int, int>;

const rgba red(255, 0, 0);
const rgba black(0, 0, 0);
const rgba white(255, 255, 255);

// A new image is all zero bytes, so every pixel an operation touched has
// a non-zero alpha.
std::set<point> touched(const pixel_bitmap& b) {
  std::set<point> out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.pixel(x, y).alpha != 0) out.insert({x, y});
  return out;
}

// The touched pixels of each row, as (first x, count) runs; rows without
// any are left out.
std::vector<std::pair<int, int>> row_runs(const pixel_bitmap& b) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < b.height(); ++y) {
    int first = -1, last = -1, count = 0;
    for (int x = 0; x < b.width(); ++x) {
      if (b.pixel(x, y).alpha == 0) continue;
      if (first < 0) first = x;
      last = x;
      ++count;
    }
    if (count) {
      EXPECT_EQ(last - first + 1, count) << "row " << y << " is one unbroken run";
      out.push_back({first, count});
    }
  }
  return out;
}

}  // namespace

TEST(KestBitmap, PixelsAreStoredBlueGreenRedAlpha) {
  pixel_bitmap b(3, 2);
  b.plot(1, 1, rgba(10, 20, 30, 40));
  const uint8_t* p = b.data() + 1 * b.stride() + 1 * 4;
  EXPECT_EQ(b.stride(), 12);
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(p[3], 40);
  EXPECT_EQ(b.pixel(1, 1), rgba(10, 20, 30, 40));
}

TEST(KestBitmap, PlotWritesInsideAndIgnoresEveryOutsidePoint) {
  const point outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {4, 3}, {-100, -100}, {1 << 30, 1}};
  pixel_bitmap b(4, 3);
  for (auto [x, y] : outside) {
    b.plot(x, y, red);
    b.plot_rgb(x, y, 1, 2, 3, 4);
  }
  EXPECT_TRUE(touched(b).empty());
  b.plot(3, 2, red);
  b.plot_rgb(0, 0, 1, 2, 3, 4);
  EXPECT_EQ(touched(b), (std::set<point>{{0, 0}, {3, 2}}));
  EXPECT_EQ(b.pixel(3, 2), red);
  EXPECT_EQ(b.pixel(0, 0), rgba(1, 2, 3, 4));
}

TEST(KestBitmap, FillSetsEveryPixel) {
  pixel_bitmap b(5, 4);
  b.fill(rgba(1, 2, 3, 200));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(b.pixel(x, y), rgba(1, 2, 3, 200)) << x << "," << y;
}

TEST(KestBitmap, EmptyImageDrawsNothing) {
  for (auto [w, h] : {point{0, 5}, point{5, 0}, point{-3, 4}}) {
    pixel_bitmap b(w, h);
    EXPECT_TRUE(b.empty());
    b.fill(red);
    b.plot(0, 0, red);
    b.fill_disc(0, 0, 3, red);
    b.fill_rect(0, 0, 4, 4, red);
    b.gradient_rect_x(0, 0, 4, 4, black, white);
    b.gradient_rect_y(0, 0, 4, 4, black, white);
    b.draw_line(0, 0, 4, 4, red);
    b.draw_gradient_line(0, 0, 4, 4, black, white);
    EXPECT_EQ(b.pixel(0, 0), rgba(0, 0, 0, 0));
  }
}

// Rows of a disc centred in a large image: half widths are
// floor(sqrt(r(r+1) - dy^2)).
TEST(KestBitmap, DiscRowWidthsByRadius) {
  struct disc_case {
    int radius;
    std::vector<int> widths;  // top row to bottom row
  };
  const disc_case cases[] = {
      {-4, {1}},  // a negative radius counts as 0
      {0, {1}},
      {1, {3, 3, 3}},
      {2, {3, 5, 5, 5, 3}},
      {3, {3, 5, 7, 7, 7, 5, 3}},
      {5, {5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}},
  };
  for (const auto& c : cases) {
    pixel_bitmap b(21, 21);
    b.fill_disc(10, 10, c.radius, red);
    const auto runs = row_runs(b);
    ASSERT_EQ(runs.size(), c.widths.size()) << "radius " << c.radius;
    const int r = std::max(c.radius, 0);
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].second, c.widths[i]) << "radius " << c.radius << " row " << i;
      EXPECT_EQ(runs[i].first, 10 - c.widths[i] / 2) << "centred, radius " << c.radius << " row " << i;
    }
    EXPECT_EQ(b.pixel(10, 10 - r), red) << "top row is at cy - r";
  }
}

TEST(KestBitmap, DiscClipsAtEveryEdge) {
  struct clip_case {
    int cx, cy, radius;
    size_t pixels;
  };
  // 10 x 10 image; a radius 2 disc has 21 pixels.
  const clip_case cases[] = {
      {5, 5, 2, 21},
      {0, 0, 2, 3 + 3 + 2},  // quarter: rows 0..2 of the lower right part
      {9, 9, 2, 3 + 3 + 2},
      {-2, 5, 2, 3},   // x = 0 of the three middle rows
      {5, 11, 2, 3},   // only the top row
      {-3, 5, 2, 0},   // wholly left
      {12, 5, 2, 0},   // wholly right
      {5, -3, 2, 0},   // wholly above
      {5, 12, 2, 0},   // wholly below
      {5, 5, 40, 100},  // covers everything
  };
  for (const auto& c : cases) {
    pixel_bitmap b(10, 10);
    b.fill_disc(c.cx, c.cy, c.radius, red);
    EXPECT_EQ(touched(b).size(), c.pixels) << c.cx << "," << c.cy << " r" << c.radius;
  }
}

TEST(KestBitmap, FillRectTakesCornersInAnyOrderAndClips) {
  struct rect_case {
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // expected, inclusive; left > right: nothing
  };
  const rect_case cases[] = {
      {1, 2, 3, 4, 1, 2, 3, 4},
      {3, 4, 1, 2, 1, 2, 3, 4},
      {3, 2, 1, 4, 1, 2, 3, 4},
      {2, 2, 2, 2, 2, 2, 2, 2},
      {5, 1, 20, 3, 5, 1, 7, 3},    // cut at width - 1
      {-4, -4, 1, 0, 0, 0, 1, 0},
      {8, 0, 12, 5, 1, 0, 0, -1},   // wholly right
      {0, -5, 3, -1, 1, 0, 0, -1},  // wholly above
  };
  for (const auto& c : cases) {
    pixel_bitmap b(8, 6);
    b.fill_rect(c.x1, c.y1, c.x2, c.y2, red);
    std::set<point> expected;
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = c.left; x <= c.right; ++x) expected.insert({x, y});
    EXPECT_EQ(touched(b), expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

// Each column (row) is one step past the one before, starting one step
// away from a: the last stays one step short of b.
TEST(KestBitmap, GradientRectanglesStepPerColumnAndPerRow) {
  struct gradient_case {
    rgba a, b;
    int extent;
    std::vector<int> red_values;  // per column (row), first to last
    std::vector<int> alpha_values;
  };
  const gradient_case cases[] = {
      {rgba(0, 0, 0, 0), rgba(255, 0, 0, 255), 3, {63, 127, 191}, {63, 127, 191}},
      {rgba(255, 0, 0, 255), rgba(0, 0, 0, 255), 3, {191, 127, 63}, {255, 255, 255}},
      {rgba(100, 0, 0, 255), rgba(100, 0, 0, 255), 2, {100, 100}, {255, 255}},
      {rgba(0, 0, 0, 255), rgba(255, 0, 0, 255), 1, {127}, {255}},
      {rgba(10, 0, 0, 255), rgba(20, 0, 0, 255), 4, {12, 14, 16, 18}, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    pixel_bitmap across(10, 10), down(10, 10);
    // Corners deliberately in the wrong order.
    across.gradient_rect_x(1 + c.extent - 1, 5, 1, 3, c.a, c.b);
    down.gradient_rect_y(2, 1 + c.extent - 1, 4, 1, c.a, c.b);
    for (int i = 0; i < c.extent; ++i) {
      for (int j = 3; j <= 5; ++j) {
        EXPECT_EQ(across.pixel(1 + i, j).red, c.red_values[size_t(i)]) << "column " << i;
        EXPECT_EQ(across.pixel(1 + i, j).alpha, c.alpha_values[size_t(i)]) << "column " << i;
      }
      for (int j = 2; j <= 4; ++j) {
        EXPECT_EQ(down.pixel(j, 1 + i).red, c.red_values[size_t(i)]) << "row " << i;
        EXPECT_EQ(down.pixel(j, 1 + i).alpha, c.alpha_values[size_t(i)]) << "row " << i;
      }
    }
    EXPECT_EQ(touched(across).size(), size_t(3 * c.extent));
    EXPECT_EQ(touched(down).size(), size_t(3 * c.extent));
  }
}

TEST(KestBitmap, GradientChannelsMoveIndependently) {
  pixel_bitmap b(4, 1);
  b.gradient_rect_x(0, 0, 2, 0, rgba(0, 255, 40, 255), rgba(255, 0, 40, 255));
  EXPECT_EQ(b.pixel(0, 0), rgba(63, 191, 40, 255));
  EXPECT_EQ(b.pixel(2, 0), rgba(191, 63, 40, 255));
  EXPECT_EQ(b.pixel(3, 0).alpha, 0) << "nothing beyond x2";
}

// A gradient partly outside the image shows the same colours where it is
// visible as the whole gradient does.
TEST(KestBitmap, ClippedGradientKeepsItsColours) {
  const rgba a(0, 40, 255, 255), b(255, 200, 0, 0);
  struct clip_case {
    int x1, y1, x2, y2;
  };
  const clip_case cases[] = {{-7, -3, 4, 2}, {2, 1, 15, 9}, {-5, -5, 12, 12}};
  for (const auto& c : cases) {
    for (bool along_x : {true, false}) {
      pixel_bitmap whole(40, 40), part(8, 6);
      const int off = 20;
      if (along_x) {
        whole.gradient_rect_x(c.x1 + off, c.y1 + off, c.x2 + off, c.y2 + off, a, b);
        part.gradient_rect_x(c.x1, c.y1, c.x2, c.y2, a, b);
      } else {
        whole.gradient_rect_y(c.x1 + off, c.y1 + off, c.x2 + off, c.y2 + off, a, b);
        part.gradient_rect_y(c.x1, c.y1, c.x2, c.y2, a, b);
      }
      for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
          ASSERT_EQ(part.pixel(x, y), whole.pixel(x + off, y + off))
              << (along_x ? "x " : "y ") << c.x1 << "," << c.y1 << " at " << x << "," << y;
    }
  }
}

TEST(KestBitmap, GradientWhollyOutsideDrawsNothing) {
  pixel_bitmap b(6, 6);
  b.gradient_rect_x(-9, 0, -1, 5, black, white);
  b.gradient_rect_y(0, 6, 5, 9, black, white);
  b.gradient_rect_x(6, 0, 9, 5, black, white);
  EXPECT_TRUE(touched(b).empty());
}

TEST(KestBitmap, LinesPlotOnePixelPerStepOfTheLongerAxis) {
  struct line_case {
    int x1, y1, x2, y2;
    std::set<point> pixels;
  };
  const line_case cases[] = {
      {5, 5, 5, 5, {{5, 5}}},
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},  // walked from the left end all the same
      {0, 2, 4, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
      {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {2, 4, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {1, 3, 6, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {3, 6, 3, 2, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {-2, -2, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},  // clipped pixel by pixel
      {5, 7, 9, 7, {{5, 7}, {6, 7}, {7, 7}}},     // runs off the right edge
  };
  for (const auto& c : cases) {
    pixel_bitmap b(8, 8);
    b.draw_line(c.x1, c.y1, c.x2, c.y2, red);
    EXPECT_EQ(touched(b), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(KestBitmap, GradientLineRunsFromExactlyAToNearlyB) {
  struct gradient_line_case {
    int x1, y1, x2, y2;
    std::vector<std::pair<point, int>> red_at;  // in walking order
  };
  const gradient_line_case cases[] = {
      {0, 0, 3, 0, {{{0, 0}, 0}, {{1, 0}, 63}, {{2, 0}, 127}, {{3, 0}, 191}}},
      {3, 0, 0, 0, {{{3, 0}, 0}, {{2, 0}, 63}, {{1, 0}, 127}, {{0, 0}, 191}}},  // backwards
      {2, 3, 2, 0, {{{2, 3}, 0}, {{2, 2}, 63}, {{2, 1}, 127}, {{2, 0}, 191}}},  // upwards
      {0, 0, 4, 2, {{{0, 0}, 0}, {{1, 1}, 51}, {{2, 1}, 102}, {{3, 2}, 153}, {{4, 2}, 204}}},
      {4, 2, 0, 0, {{{4, 2}, 0}, {{3, 1}, 51}, {{2, 1}, 102}, {{1, 0}, 153}, {{0, 0}, 204}}},
      {1, 1, 1, 1, {{{1, 1}, 0}}},
  };
  for (const auto& c : cases) {
    pixel_bitmap b(6, 6);
    // Transparent colours: the line is opaque all the same.
    b.draw_gradient_line(c.x1, c.y1, c.x2, c.y2, rgba(0, 9, 0, 0), rgba(255, 9, 0, 0));
    std::set<point> expected;
    for (const auto& [p, value] : c.red_at) {
      expected.insert(p);
      EXPECT_EQ(b.pixel(p.first, p.second), rgba(value, 9, 0, 255))
          << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2 << " at " << p.first << "," << p.second;
    }
    EXPECT_EQ(touched(b), expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(KestBitmap, GradientLineClipsPixelByPixel) {
  pixel_bitmap b(3, 3);
  b.draw_gradient_line(-2, 1, 5, 1, black, white);
  EXPECT_EQ(touched(b), (std::set<point>{{0, 1}, {1, 1}, {2, 1}}));
  // Steps continue through the hidden pixels: x = 0 is the third of eight.
  EXPECT_EQ(b.pixel(0, 1).red, (2 * (255 * 256 / 8)) >> 8);
}

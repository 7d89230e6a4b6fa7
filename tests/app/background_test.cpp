// The frame background on its pixels: sizes and rebuilds, the five styles,
// the maze and bubble patterns, and where the logo goes.
#include "app/background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

// Readable failure messages.
void PrintTo(const pixel_size& s, std::ostream* os) { *os << s.width << "x" << s.height; }
void PrintTo(const pixel_rect& r, std::ostream* os) { *os << r.x << "," << r.y << " " << r.width << "x" << r.height; }

namespace {

constexpr int cyan = 70;
const background_palette& cyan_palette = background_palette_for(cyan);

rgba opaque(rgb c) { return rgba::opaque(c); }
const rgba black(0, 0, 0, 255);

// Every pixel of `old` is the same in `now` (which may be larger).
void expect_same_where_old_was(const pixel_bitmap& old, const pixel_bitmap& now, const char* what) {
  ASSERT_GE(now.width(), old.width());
  ASSERT_GE(now.height(), old.height());
  int differing = 0;
  for (int y = 0; y < old.height(); ++y)
    for (int x = 0; x < old.width(); ++x)
      if (!(old.pixel(x, y) == now.pixel(x, y)) && differing++ < 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " changed";
  EXPECT_EQ(differing, 0) << what;
}

std::set<uint32_t> colours_in(const pixel_bitmap& b) {
  std::set<uint32_t> out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const rgba p = b.pixel(x, y);
      out.insert(uint32_t(p.alpha) << 24 | uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue);
    }
  return out;
}

uint32_t key(rgb c) { return 0xFF000000u | c.value; }

}  // namespace

TEST(BackgroundSize, GrowsToTheNextMultipleOf256PlusMargin) {
  struct size_case {
    int w, h, old_w, old_h;
    pixel_size expected;
  };
  const size_case cases[] = {
      {984, 680, -1, -1, {1024, 768}},
      {1100, 700, 1024, 768, {1280, 1024}},  // the old height counts too
      {1024, 768, -1, -1, {1280, 1024}},     // an exact multiple still gets 256 more
      {1023, 767, -1, -1, {1024, 768}},
      {0, 0, -1, -1, {256, 256}},
      {300, 100, 1280, 1024, {1536, 1280}},  // never shrinks
  };
  for (const auto& c : cases)
    EXPECT_EQ(grown_background_size(c.w, c.h, c.old_w, c.old_h), c.expected) << c.w << "x" << c.h;
}

TEST(BackgroundRefresh, RebuildsOnlyWhenOutgrownOrTheLookChanges) {
  struct step {
    int w, h, style, palette;
    bool force;
    bool rebuilt;
    pixel_size size;
  };
  const step steps[] = {
      {984, 680, style_maze2, cyan, false, true, {1024, 768}},
      {1000, 700, style_maze2, cyan, false, false, {1024, 768}},
      {1024, 768, style_maze2, cyan, false, false, {1024, 768}},  // exactly the image's size
      {500, 300, style_maze2, cyan, false, false, {1024, 768}},   // shrinking keeps it
      {1100, 700, style_maze2, cyan, false, true, {1280, 1024}},
      {1100, 700, style_maze2, cyan, true, true, {1280, 1024}},   // forced: drawn again, same size
      {1100, 700, style_solid, cyan, false, true, {1280, 1024}},  // style changed
      {1100, 700, style_solid, 2, false, true, {1280, 1024}},     // palette changed
      {1100, 700, style_solid, 2, false, false, {1280, 1024}},
      {1300, 1024, style_solid, 2, false, true, {1536, 1280}},
  };
  frame_background bg;
  EXPECT_EQ(bg.width(), -1);
  EXPECT_EQ(bg.height(), -1);
  EXPECT_EQ(bg.image(), nullptr);
  for (const auto& s : steps) {
    EXPECT_EQ(bg.refresh(s.w, s.h, s.style, s.palette, s.force), s.rebuilt)
        << s.w << "x" << s.h << " style " << s.style << " palette " << s.palette << (s.force ? " forced" : "");
    EXPECT_EQ((pixel_size{bg.width(), bg.height()}), s.size) << s.w << "x" << s.h;
  }
}

// The look of a point does not depend on the image's size, so a grown
// image continues the old one, right up to its old edges.
TEST(BackgroundRefresh, GrowingKeepsEveryOldPixel) {
  for (int style : {style_maze1, style_maze2, style_bubbles}) {
    frame_background bg;
    bg.refresh(984, 680, style, cyan, false);
    const pixel_bitmap before = *bg.image();
    ASSERT_TRUE(bg.refresh(1100, 700, style, cyan, false));
    expect_same_where_old_was(before, *bg.image(), "after growing");
  }
}

TEST(BackgroundRefresh, SwitchingAwayAndBackDrawsTheSamePattern) {
  frame_background bg;
  bg.refresh(984, 680, style_maze2, cyan, false);
  const pixel_bitmap before = *bg.image();
  EXPECT_TRUE(bg.refresh(984, 680, style_solid, cyan, true));
  EXPECT_TRUE(bg.refresh(984, 680, style_maze2, cyan, true));
  expect_same_where_old_was(before, *bg.image(), "Maze2, Solid, Maze2");
}

// Once the screen holds its copy the pixels go: refreshing a current image
// brings none back, a change draws once more, and the image asked for
// again is the one given up, pixel for pixel.
TEST(BackgroundRefresh, ReleasedPixelsStayGoneUntilAskedFor) {
  for (int style : {style_maze2, style_bubbles, style_solid}) {
    SCOPED_TRACE(style);
    frame_background bg;
    ASSERT_TRUE(bg.refresh(984, 680, style, cyan, false));
    const pixel_bitmap before = *bg.image();
    bg.release_pixels();
    EXPECT_FALSE(bg.holds_pixels());
    EXPECT_EQ((pixel_size{bg.width(), bg.height()}), (pixel_size{1024, 768}));
    EXPECT_FALSE(bg.refresh(1000, 700, style, cyan, false));
    EXPECT_FALSE(bg.holds_pixels());
    ASSERT_NE(bg.image(), nullptr);
    EXPECT_TRUE(bg.holds_pixels());
    EXPECT_EQ(bg.image()->width(), before.width());
    EXPECT_EQ(bg.image()->height(), before.height());
    EXPECT_TRUE(std::equal(before.data(), before.data() + size_t(before.stride()) * size_t(before.height()),
                           bg.image()->data()));
    // A change after a release draws at the kept size.
    bg.release_pixels();
    ASSERT_TRUE(bg.refresh(1000, 700, style_none, cyan, false));
    EXPECT_TRUE(bg.holds_pixels());
    EXPECT_EQ(bg.image()->width(), 1024);
    EXPECT_EQ(bg.image()->pixel(10, 10), rgba(0, 0, 0, 255));
  }
}

TEST(BackgroundStyles, NoneIsBlackAndSolidIsColour3) {
  for (int palette : {cyan, 2, 90, 33}) {
    pixel_bitmap none(300, 200), solid(300, 200);
    random_generator pattern;
    fill_background(none, style_none, background_palette_for(palette), pattern);
    fill_background(solid, style_solid, background_palette_for(palette), pattern);
    EXPECT_EQ(colours_in(none), std::set<uint32_t>{key(colours::black)}) << palette;
    EXPECT_EQ(colours_in(solid), std::set<uint32_t>{key(background_palette_for(palette).colour3())}) << palette;
  }
}

TEST(BackgroundStyles, EachStyleUsesOnlyItsColours) {
  const rgb c1 = cyan_palette.colour1(), c2 = cyan_palette.colour2(), c3 = cyan_palette.colour3();
  const rgb k = colours::black;
  struct style_case {
    int style;
    std::set<uint32_t> colours;
  };
  const style_case cases[] = {
      {style_maze1, {key(k), key(c2)}},
      {style_maze2, {key(k), key(c1), key(c2)}},
      {style_bubbles, {key(k), key(c1), key(c2), key(c3)}},
      {17, {key(k), key(c1), key(c2)}},  // an unknown style draws Maze2
  };
  for (const auto& c : cases) {
    pixel_bitmap b(400, 300);
    random_generator pattern;
    fill_background(b, c.style, cyan_palette, pattern);
    EXPECT_EQ(colours_in(b), c.colours) << "style " << c.style;
  }
}

// Every cell side of the maze, read at a pixel no other segment can reach:
// the inner pixels of the side between grid points (x, y) and (x + 5, y)
// show the segment from (x + 5, y) pointing back when there is one (it is
// drawn later), else the one from (x, y) pointing there, else nothing;
// likewise downwards. Grid points past the right and bottom edges count.
TEST(BackgroundStyles, MazeSegmentsFollowTheirRowsNumbers) {
  const int w = 203, h = 101;  // not multiples of 5: cells run past the edges
  std::map<std::pair<int, int>, uint32_t> number;
  for (int y = 0; y <= h + 5; y += 5) {
    random_generator g;
    g.seed(uint32_t(y));
    for (int x = 0; x <= w + 5; x += 5) number[{x, y}] = g.next();
  }
  for (bool lighter : {false, true}) {
    pixel_bitmap b(w, h);
    random_generator pattern;
    pattern.mix_in(12345);  // whatever it held before does not matter
    fill_background(b, lighter ? style_maze2 : style_maze1, cyan_palette, pattern);
    auto colour_of = [&](uint32_t r) {
      return opaque(lighter && (r & 0x1C) == 0 ? cyan_palette.colour1() : cyan_palette.colour2());
    };
    int sides = 0, light = 0;
    for (int y = 0; y < h; y += 5) {
      for (int x = 0; x < w; x += 5) {
        const uint32_t here = number[{x, y}], right = number[{x + 5, y}], below = number[{x, y + 5}];
        const rgba across = (right & 3) == 2 ? colour_of(right) : (here & 3) == 0 ? colour_of(here) : black;
        const rgba down = (below & 3) == 3 ? colour_of(below) : (here & 3) == 1 ? colour_of(here) : black;
        for (int i = 1; i < 5; ++i) {
          if (x + i < w) {
            ASSERT_EQ(b.pixel(x + i, y), across) << "side right of " << x << "," << y;
            ++sides;
          }
          if (y + i < h) {
            ASSERT_EQ(b.pixel(x, y + i), down) << "side below " << x << "," << y;
            ++sides;
          }
        }
        if ((here & 0x1C) == 0) ++light;
      }
    }
    EXPECT_GT(sides, 3000);
    // One segment in eight draws lighter: bits 2 to 4 all clear.
    const int cells = ((w + 4) / 5) * ((h + 4) / 5);
    EXPECT_GT(light, cells / 8 - cells / 40);
    EXPECT_LT(light, cells / 8 + cells / 40);
  }
}

// Rings of the top layer that no later bubble touches: the outer disc in
// Colour 1, the disc one smaller inside it black, so the ring is one pixel.
TEST(BackgroundStyles, BubblesAreOnePixelRings) {
  const int w = 300, h = 200;
  pixel_bitmap b(w, h);
  random_generator pattern;
  fill_background(b, style_bubbles, cyan_palette, pattern);

  struct bubble {
    int x, y, r;
  };
  std::vector<bubble> top_layer;  // in drawing order
  for (uint32_t k = 0; 16 * int(k) < h + 5; ++k) {
    random_generator g;
    g.seed(0x0A14CE3Fu + 137u * 3 + k * (0x012D6870u + 16u * 3));
    for (int x = -16; x < w + 5; x += 16) {
      const uint32_t a = g.next(), bb = g.next(), c = g.next();
      top_layer.push_back({x + int(a & 15), 16 * int(k) + int(bb & 15), int((c >> 2) & 3) + 2});
    }
  }
  auto in_disc = [](int dx, int dy, int r) {
    if (r < 0 || dy * dy > r * r + r) return false;
    int half = 0;
    while ((half + 1) * (half + 1) <= r * (r + 1) - dy * dy) ++half;
    return std::abs(dx) <= half;
  };
  int checked = 0;
  for (size_t i = 0; i < top_layer.size(); ++i) {
    const bubble& o = top_layer[i];
    if (o.x - o.r < 0 || o.y - o.r < 0 || o.x + o.r >= w || o.y + o.r >= h) continue;
    bool covered = false;
    for (size_t j = i + 1; j < top_layer.size() && !covered; ++j) {
      const int dx = top_layer[j].x - o.x, dy = top_layer[j].y - o.y, reach = o.r + top_layer[j].r + 2;
      covered = dx * dx + dy * dy < reach * reach;
    }
    if (covered) continue;
    ++checked;
    for (int dy = -o.r; dy <= o.r; ++dy)
      for (int dx = -o.r; dx <= o.r; ++dx) {
        if (!in_disc(dx, dy, o.r)) continue;
        const rgba expected = in_disc(dx, dy, o.r - 1) ? black : opaque(cyan_palette.colour1());
        ASSERT_EQ(b.pixel(o.x + dx, o.y + dy), expected)
            << "bubble at " << o.x << "," << o.y << " r" << o.r << " offset " << dx << "," << dy;
      }
  }
  EXPECT_GT(checked, 10);
}

TEST(LogoPlacement, SitsInTheCornerTheLayoutLeavesFree) {
  // A 112 x 15 caption under the 192 x 43 logo in a 984 x 680 client area:
  // the area is 192 x 53 and half its width is 96.
  struct layout_case {
    int layout;
    int logo_x, logo_y, caption_x, caption_y;
    pixel_rect area;
  };
  const layout_case cases[] = {
      {2, 0, 0, 40, 38, {0, 0, 192, 53}},                 // left bottom: top left
      {1, 0, 632, 40, 665, {0, 627, 192, 53}},            // left top: bottom left
      {0, 792, 632, 832, 665, {792, 627, 192, 53}},       // embedded: bottom right
  };
  for (const auto& c : cases) {
    const logo_placement p = place_logo(c.layout, 984, 680, 112, 15);
    EXPECT_EQ(p.logo_x, c.logo_x) << c.layout;
    EXPECT_EQ(p.logo_y, c.logo_y) << c.layout;
    EXPECT_EQ(p.caption_x, c.caption_x) << c.layout;
    EXPECT_EQ(p.caption_y, c.caption_y) << c.layout;
    EXPECT_EQ(p.area, c.area) << c.layout;
  }
  // A caption wider than the logo widens the area and centres the logo.
  const logo_placement wide = place_logo(0, 984, 680, 250, 15);
  EXPECT_EQ(wide.area, (pixel_rect{734, 627, 250, 53}));
  EXPECT_EQ(wide.logo_x, 984 - 96 - 125);
  EXPECT_EQ(wide.caption_x, 734);
  // A logo that failed to decode counts as 0 x 0.
  EXPECT_EQ(place_logo(2, 984, 680, 112, 15, 0, 0).area, (pixel_rect{0, 0, 112, 10}));
}

TEST(LogoPlacement, OnlyPointsStrictlyInsideCount) {
  const pixel_rect r{10, 20, 30, 40};
  struct point_case {
    int x, y;
    bool inside;
  };
  const point_case cases[] = {
      {11, 21, true}, {39, 59, true}, {25, 40, true},
      {10, 30, false}, {40, 30, false}, {20, 20, false}, {20, 60, false}, {0, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(r.strictly_contains(c.x, c.y), c.inside) << c.x << "," << c.y;
  EXPECT_FALSE(pixel_rect{}.strictly_contains(0, 0)) << "the empty rectangle before the first paint";
}

// The map picture, read back at chosen pixels of small grids. The expected
// colours are worked out by hand from the geometry at cell size 11, where
// the pixel line of grid coordinate n is P(n) = 11 n + 5: the centre room
// (11, 11) has its tile from 117 to 138 and its centre at (127, 127); the
// corner (10, 10) has its 3 x 3 patch at 115..117, the corner (12, 12) at
// 137..139.
#include "automap/map_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using point = std::pair<int, int>;

constexpr int s = 11;
constexpr int centre = 127;  // P(11) + 1
const rgba black(0, 0, 0);
const rgba white(255, 255, 255);
const rgba grass(0, 128, 0);       // terrain 5
const rgba stone(192, 192, 192);   // terrain 10
const rgba stone_light(230, 230, 230);

int line(int n) { return n * s + s / 2; }

pixel_bitmap paint(const map_grid& grid, int cell = s, bool logged_in = true) {
  pixel_bitmap image(map_cells * cell + 1, map_cells * cell + 1);
  paint_map(image, grid, cell, logged_in);
  return image;
}

void add_room(map_grid& g, int x, int y, int terrain, int seed, int markers = 0) {
  g.at(x, y).terrain = terrain;
  g.at(x, y).seed = seed;
  g.at(x, y).markers = markers;
}

int32_t corner(int nwse, int nesw) { return nwse | nesw << map_link::nesw_shift; }

// Every corner square (no diagonal passages), so only what a test adds
// draws lines.
map_grid square_corners() {
  map_grid g;
  for (int y = 0; y < map_cells; y += 2)
    for (int x = 0; x < map_cells; x += 2) g.at(x, y).link = corner(map_link::closed, map_link::closed);
  return g;
}

// The centre room alone, with all four of its corners set to `kind` in
// both halves.
map_grid lone_room(int32_t kind, int terrain = 5) {
  map_grid g;
  add_room(g, 11, 11, terrain, 7);
  for (auto [x, y] : {point{10, 10}, point{12, 10}, point{10, 12}, point{12, 12}}) g.at(x, y).link = corner(kind, kind);
  return g;
}

int count(const pixel_bitmap& b, rgba c, int x1 = 0, int y1 = 0, int x2 = 1 << 20, int y2 = 1 << 20) {
  int n = 0;
  for (int y = std::max(y1, 0); y <= std::min(y2, b.height() - 1); ++y)
    for (int x = std::max(x1, 0); x <= std::min(x2, b.width() - 1); ++x) n += b.pixel(x, y) == c;
  return n;
}

std::set<point> pixels_of(const pixel_bitmap& b, rgba c) {
  std::set<point> out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.pixel(x, y) == c) out.insert({x, y});
  return out;
}

// The pixels of a 45-degree line, both ends included.
std::set<point> diagonal(int x1, int y1, int x2, int y2) {
  std::set<point> out;
  const int n = std::abs(x2 - x1), sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
  for (int i = 0; i <= n; ++i) out.insert({x1 + i * sx, y1 + i * sy});
  return out;
}

std::set<point> whites_in(const pixel_bitmap& b, int x1, int y1, int x2, int y2) {
  std::set<point> out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (b.pixel(x, y) == white) out.insert({x, y});
  return out;
}

}  // namespace

TEST(MapRenderPalette, BasesFromTheTableAndSpecklesByRule) {
  struct row {
    int32_t terrain;
    terrain_colours expected;
  };
  const row rows[] = {
      {1, {rgba(96, 96, 96), rgba(86, 86, 86), rgba(115, 115, 115)}},
      {5, {grass, rgba(0, 115, 0), rgba(0, 153, 0)}},
      // 214 and above go straight to 255 in the light colour.
      {9, {rgba(240, 240, 32), rgba(216, 216, 28), rgba(255, 255, 38)}},
      {13, {rgba(128, 80, 128), rgba(115, 72, 115), rgba(153, 96, 153)}},
      {31, {white, rgba(229, 229, 229), white}},
      {32, {rgba(0, 16, 160), rgba(0, 14, 144), rgba(0, 19, 192)}},
      // Three terrains have speckles of their own.
      {19, {rgba(0, 240, 240), rgba(0, 192, 240), rgba(128, 255, 255)}},
      {24, {white, rgba(160, 240, 255), rgba(192, 255, 255)}},
      {25, {rgba(255, 32, 0), rgba(224, 0, 0), rgba(255, 160, 0)}},
      // No entry: grey.
      {0, {rgba(64, 64, 64), rgba(57, 57, 57), rgba(76, 76, 76)}},
      {27, {rgba(64, 64, 64), rgba(57, 57, 57), rgba(76, 76, 76)}},
      {33, {rgba(64, 64, 64), rgba(57, 57, 57), rgba(76, 76, 76)}},
      {-5, {rgba(64, 64, 64), rgba(57, 57, 57), rgba(76, 76, 76)}},
  };
  for (const row& r : rows) EXPECT_EQ(terrain_palette(r.terrain), r.expected) << "terrain " << r.terrain;
}

TEST(MapRender, LoneRoomIsATileBlendedIntoBlackWithItsTexture) {
  const pixel_bitmap b = paint(lone_room(map_link::closed));

  EXPECT_EQ(b.width(), 254);
  EXPECT_EQ(b.pixel(0, 0), black);
  EXPECT_EQ(b.pixel(114, centre), black);
  EXPECT_EQ(b.pixel(centre, 140), black);
  EXPECT_EQ(count(b, white), 0);

  // Blend bands, three pixels in quarter steps between the tile and the
  // missing neighbours: above, below, left and right.
  const std::vector<std::pair<point, int>> bands = {
      {{centre, 115}, 32}, {{centre, 116}, 64}, {{centre, 117}, 96},
      {{centre, 137}, 96}, {{centre, 138}, 64}, {{centre, 139}, 32},
      {{115, centre}, 32}, {{116, centre}, 64}, {{117, centre}, 96},
      {{137, centre}, 96}, {{138, centre}, 64}, {{139, centre}, 32},
  };
  for (auto [p, green] : bands) EXPECT_EQ(b.pixel(p.first, p.second), rgba(0, green, 0)) << p.first << "," << p.second;

  // Corner patches, bilinear between the tile in one corner and black in
  // the other three.
  const std::vector<std::pair<point, int>> corners = {
      {{115, 115}, 8}, {{117, 115}, 24}, {{115, 117}, 24}, {{116, 116}, 32}, {{117, 117}, 72},
      {{137, 137}, 72}, {{139, 137}, 24}, {{137, 139}, 24}, {{139, 139}, 8},
  };
  for (auto [p, green] : corners) EXPECT_EQ(b.pixel(p.first, p.second), rgba(0, green, 0)) << p.first << "," << p.second;

  // (2s - 3)^2 / 32 = 11 light and 11 dark speckles; seed 7 puts none on
  // top of another. The first of each lands where the room's own
  // generator says.
  const terrain_colours c = terrain_palette(5);
  EXPECT_EQ(count(b, c.light, 117, 117, 138, 138), 11);
  EXPECT_EQ(count(b, c.dark, 117, 117, 138, 138), 11);
  EXPECT_EQ(b.pixel(118, 128), c.light);
  EXPECT_EQ(b.pixel(134, 123), c.dark);
  EXPECT_EQ(count(b, grass, 118, 118, 136, 136), 19 * 19 - 22);
}

TEST(MapRender, TextureHasASpeckleForEvery32PixelsOfTheTile) {
  // (2s - 3)^2 / 32 of each colour: 1, 3, 11 and 22. With seed 7 a few land
  // on the same pixel; dark ones are drawn last and win.
  struct row {
    int cell, light, dark;
  };
  const row rows[] = {{5, 1, 1}, {7, 2, 3}, {11, 11, 11}, {15, 19, 21}};
  for (const row& r : rows) {
    map_grid g = square_corners();
    add_room(g, 11, 11, 10, 7);
    const pixel_bitmap b = paint(g, r.cell);
    SCOPED_TRACE(testing::Message() << "cell size " << r.cell);
    EXPECT_EQ(count(b, stone_light), r.light);
    EXPECT_EQ(count(b, terrain_palette(10).dark), r.dark);
  }
}

TEST(MapRender, OpenCornersOfALoneRoomCarryPassagesShadedIntoBlack) {
  // Walls on the borders change nothing: a corner with a passage has no
  // stubs, and the passage's sides are walled because the side rooms are
  // missing.
  for (int32_t border : {map_link::none, map_link::opening}) {
    map_grid g = lone_room(map_link::none);
    for (auto [x, y] : {point{11, 10}, point{11, 12}, point{10, 11}, point{12, 11}}) g.at(x, y).link = border;
    const pixel_bitmap b = paint(g);
    SCOPED_TRACE(testing::Message() << "borders " << border);
    // NW corner: a NW-SE passage running from black outside to the tile.
    EXPECT_EQ(b.pixel(116, 111), white);
    EXPECT_EQ(b.pixel(121, 116), white);
    EXPECT_EQ(b.pixel(113, 118), white);
    EXPECT_EQ(b.pixel(118, 114), rgba(0, 54, 0));
    EXPECT_EQ(b.pixel(117, 117), rgba(0, 85, 0)) << "the passage is drawn over the corner patch";
    EXPECT_EQ(b.pixel(118, 116), rgba(0, 76, 0)) << "passage, where a wall stub would run";
    // SE corner: the same passage, from the tile out into black.
    EXPECT_EQ(b.pixel(140, 136), rgba(0, 73, 0));
    // NE corner: the other diagonal.
    EXPECT_EQ(b.pixel(135, 114), white);
    EXPECT_EQ(b.pixel(136, 114), rgba(0, 73, 0));
    // Nothing in the corners around the room, where no room touches.
    EXPECT_EQ(count(b, white, 0, 0, 253, 105), 0);
  }
}

TEST(MapRender, PassageWallsAreFourDiagonalsOnEachSide) {
  const pixel_bitmap b = paint(lone_room(map_link::none));
  auto lines = [](std::initializer_list<std::set<point>> parts) {
    std::set<point> out;
    for (const auto& p : parts) out.insert(p.begin(), p.end());
    return out;
  };
  // NW corner (115, 115): the NW-SE passage, its NE and SW sides.
  EXPECT_EQ(whites_in(b, 106, 106, 125, 125),
            lines({diagonal(116, 111, 121, 116), diagonal(117, 111, 121, 115), diagonal(118, 111, 121, 114),
                   diagonal(118, 110, 122, 114), diagonal(111, 116, 116, 121), diagonal(111, 117, 115, 121),
                   diagonal(111, 118, 114, 121), diagonal(110, 118, 114, 122)}));
  // NE corner (137, 115): the NE-SW passage, its NW and SE sides.
  EXPECT_EQ(whites_in(b, 128, 106, 147, 125),
            lines({diagonal(133, 116, 138, 111), diagonal(133, 115, 137, 111), diagonal(133, 114, 136, 111),
                   diagonal(132, 114, 136, 110), diagonal(138, 121, 143, 116), diagonal(139, 121, 143, 117),
                   diagonal(140, 121, 143, 118), diagonal(140, 122, 144, 118)}));
  // Its shading runs from the room (SW) at one end to black (NE) at the
  // other, the outermost line too.
  EXPECT_EQ(b.pixel(137, 121), grass);
  EXPECT_EQ(b.pixel(140, 118), rgba(0, 73, 0));
}

TEST(MapRender, PassageSideIsWalledWhereItsRoomIsWalledOffOnBothBorders) {
  enum border { up = 1, down = 2, left = 4, right = 8 };
  struct row {
    bool nw_se;
    int borders;
    bool first_side, second_side;  // NE and SW sides, or NW and SE sides
  };
  const row rows[] = {
      {true, up | right, true, false},   {true, down | left, false, true},
      {true, up | left, false, false},   {true, up | down | left | right, true, true},
      {false, up | left, true, false},   {false, down | right, false, true},
      {false, up | right, false, false}, {false, 0, false, false},
  };
  for (const row& r : rows) {
    map_grid g = square_corners();
    for (auto [x, y] : {point{11, 11}, point{13, 11}, point{11, 13}, point{13, 13}}) add_room(g, x, y, 10, x + y);
    g.at(12, 12).link = r.nw_se ? corner(map_link::none, map_link::closed) : corner(map_link::closed, map_link::none);
    if (r.borders & up) g.at(12, 11).link = map_link::opening;
    if (r.borders & down) g.at(12, 13).link = map_link::opening;
    if (r.borders & left) g.at(11, 12).link = map_link::opening;
    if (r.borders & right) g.at(13, 12).link = map_link::opening;
    const pixel_bitmap b = paint(g);
    SCOPED_TRACE(testing::Message() << (r.nw_se ? "NW-SE" : "NE-SW") << " borders " << r.borders);
    const point first = r.nw_se ? point{141, 136} : point{135, 136};
    const point second = r.nw_se ? point{134, 141} : point{140, 141};
    EXPECT_EQ(b.pixel(first.first, first.second) == white, r.first_side);
    EXPECT_EQ(b.pixel(second.first, second.second) == white, r.second_side);
  }
}

TEST(MapRender, CornerPatchTakesEveryQuarterStepTruncated) {
  // Terrain 2 (128, 90, 34) in the NW of corner (12, 12), black elsewhere.
  // Blue shows the truncation: the left edge starts at 34 - 8 and moves by
  // -8 a row, and each row steps by a truncated quarter of its width.
  const pixel_bitmap b = paint(lone_room(map_link::closed, 2));
  const std::vector<std::pair<point, rgba>> expected = {
      {{137, 137}, rgba(72, 51, 20)}, {{138, 137}, rgba(48, 34, 14)}, {{139, 137}, rgba(24, 17, 8)},
      {{137, 138}, rgba(48, 35, 14)}, {{139, 139}, rgba(8, 6, 4)},
  };
  for (auto [p, c] : expected) EXPECT_EQ(b.pixel(p.first, p.second), c) << p.first << "," << p.second;
}

TEST(MapRender, SquareCornersLeaveOpeningsOfOneCellInWalls) {
  map_grid g = lone_room(map_link::closed, 10);
  for (auto [x, y] : {point{11, 10}, point{11, 12}, point{10, 11}, point{12, 11}}) g.at(x, y).link = map_link::opening;
  const pixel_bitmap b = paint(g);

  // Along each side: outer stub pixels white for 6 pixels from each corner,
  // the 11 pixels between open. The middle line of the wall reaches one
  // pixel further on either side.
  struct side {
    const char* name;
    bool horizontal;
    int across;  // the wall's outer line
    int middle;  // its middle line
  };
  const side sides[] = {{"north", true, 115, 116}, {"south", true, 139, 138}, {"west", false, 115, 116}, {"east", false, 139, 138}};
  for (const side& sd : sides) {
    auto at = [&](int along, int across) { return sd.horizontal ? b.pixel(along, across) : b.pixel(across, along); };
    for (int i = 116; i <= 138; ++i) {
      const bool open = i >= 122 && i <= 132;
      EXPECT_EQ(at(i, sd.across) == white, !open) << sd.name << " outer line at " << i;
      const bool middle_open = i >= 123 && i <= 131;
      EXPECT_EQ(at(i, sd.middle) == white, !middle_open) << sd.name << " middle line at " << i;
    }
  }
  // No diagonal: the corner outside stays black.
  EXPECT_EQ(b.pixel(118, 113), black);
}

TEST(MapRender, DoorwaysFillTheOpeningByKind) {
  struct row {
    int32_t kind;
    rgba middle;      // middle line of the doorway, between the stubs
    rgba middle_end;  // its first pixel, where a stub reaches in
    rgba outer;       // outer line of the doorway
  };
  // The blend band from black to stone: 48, 96, 144.
  const rgba band_outer(48, 48, 48), band_middle(96, 96, 96);
  const row rows[] = {
      {map_link::none, band_middle, band_middle, band_outer},
      {map_link::opening, band_middle, white, band_outer},
      {map_link::green_bar, map_colour::green_bar, map_colour::green_bar, band_outer},
      {map_link::red_bar, map_colour::red_bar, map_colour::red_bar, band_outer},
      {map_link::closed, white, white, white},
  };
  for (const row& r : rows) {
    for (bool north : {true, false}) {
      map_grid g = lone_room(map_link::closed, 10);
      // North doorway: vertical link (11, 10); west doorway: horizontal link (10, 11).
      g.at(north ? 11 : 10, north ? 10 : 11).link = r.kind;
      const pixel_bitmap b = paint(g);
      auto at = [&](int along, int across) { return north ? b.pixel(along, across) : b.pixel(across, along); };
      SCOPED_TRACE(testing::Message() << "kind " << r.kind << (north ? " north" : " west"));
      for (int i : {123, 127, 131}) EXPECT_EQ(at(i, 116), r.middle) << i;
      for (int i : {122, 132}) {
        EXPECT_EQ(at(i, 116), r.middle_end) << i;
        EXPECT_EQ(at(i, 115), r.outer) << i;
        EXPECT_EQ(at(i, 117) == white, r.kind == map_link::closed) << i << " inner line";
      }
      EXPECT_EQ(at(121, 115) == white, r.kind != map_link::none) << "stub";
      EXPECT_EQ(at(133, 115) == white, r.kind != map_link::none) << "stub";
    }
  }
}

TEST(MapRender, DiagonalBarsNeedBothSidesOfThePassage) {
  struct row {
    bool nw_se;
    int32_t kind;
    bool side_room;  // a room beside the passage, open to it
    rgba across;     // on the bar's two lines
  };
  const row rows[] = {
      {true, map_link::opening, false, stone},
      {true, map_link::green_bar, false, map_colour::green_bar},
      {true, map_link::red_bar, false, map_colour::red_bar},
      {true, map_link::green_bar, true, stone},
      {false, map_link::opening, false, stone},
      {false, map_link::green_bar, false, map_colour::green_bar},
      {false, map_link::red_bar, false, map_colour::red_bar},
      {false, map_link::red_bar, true, stone},
  };
  for (const row& r : rows) {
    map_grid g = square_corners();
    // Corner (12, 12) between the passage's rooms; the side room is SW of
    // a NW-SE passage, NW of a NE-SW one.
    if (r.nw_se) {
      add_room(g, 11, 11, 10, 7);
      add_room(g, 13, 13, 10, 9);
      if (r.side_room) add_room(g, 11, 13, 10, 5);
      g.at(12, 12).link = corner(r.kind, map_link::closed);
    } else {
      add_room(g, 13, 11, 10, 7);
      add_room(g, 11, 13, 10, 9);
      if (r.side_room) add_room(g, 11, 11, 10, 5);
      g.at(12, 12).link = corner(map_link::closed, r.kind);
    }
    const pixel_bitmap b = paint(g);
    SCOPED_TRACE(testing::Message() << (r.nw_se ? "NW-SE" : "NE-SW") << " kind " << r.kind
                                    << (r.side_room ? " beside a room" : ""));
    // Both bars cross the corner's middle on these two pixels.
    EXPECT_EQ(b.pixel(138, 138), r.across);
    EXPECT_EQ(b.pixel(139, 138), r.across);
    // One side is walled either way, the other only without the room.
    EXPECT_EQ(b.pixel(r.nw_se ? 141 : 140, r.nw_se ? 136 : 141), white);
    EXPECT_EQ(b.pixel(r.nw_se ? 134 : 135, r.nw_se ? 141 : 136) == white, !r.side_room);
  }
}

TEST(MapRender, RoadsAndTrailsJoinMarkedNeighbours) {
  enum way { none, road, trail };
  struct row {
    const char* name;
    point other;
    int32_t markers_a, markers_b, boundary;
    way expected;
  };
  // Markers: 2 road, 4 trail, 1 special, 8 exit up.
  const row rows[] = {
      {"road west", {9, 11}, 2, 2, map_link::none, road},
      {"road behind an opening", {9, 11}, 2, 2 | 1, map_link::opening, road},
      {"road and trail", {9, 11}, 2, 4, map_link::none, trail},
      {"trails", {9, 11}, 4, 4, map_link::none, trail},
      {"closed wall", {9, 11}, 2, 2, map_link::closed, none},
      {"one unmarked", {9, 11}, 2, 8, map_link::none, none},
      {"road north", {11, 9}, 2, 6, map_link::none, road},
      {"closed wall north", {11, 9}, 2, 2, map_link::closed, none},
  };
  for (const row& r : rows) {
    map_grid g = square_corners();
    add_room(g, 11, 11, 10, 7, r.markers_a);
    add_room(g, r.other.first, r.other.second, 10, 3, r.markers_b);
    g.at((11 + r.other.first) / 2, (11 + r.other.second) / 2).link = r.boundary;
    const pixel_bitmap b = paint(g);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(count(b, map_colour::road_light) > 0, r.expected == road);
    EXPECT_EQ(count(b, map_colour::road_dark) > 0, r.expected != none);
  }
}

TEST(MapRender, RoadRunsFromCentreToCentreAndEndsOnTheCentreLine) {
  // The ends do not depend on the wobble: it starts at offset 1, the middle.
  map_grid g = square_corners();
  add_room(g, 9, 11, 10, 3, map_marker::road);
  add_room(g, 11, 11, 10, 7, map_marker::road);
  add_room(g, 11, 13, 10, 5, map_marker::road);
  const pixel_bitmap b = paint(g);
  const rgba dark = map_colour::road_dark, light = map_colour::road_light;
  const std::vector<std::pair<point, rgba>> expected = {
      // East-west from (105, 127) to (126, 127), one dark pixel in front,
      // and its end at the centre of the eastern room.
      {{104, 127}, dark}, {{105, 126}, light}, {{105, 127}, dark}, {{105, 128}, light}, {{127, 126}, light},
      // North-south from that centre down to (127, 148), drawn over the
      // east-west end, with no pixel in front.
      {{126, 127}, light}, {{127, 127}, dark}, {{128, 127}, light},
      {{126, 149}, light}, {{127, 149}, dark}, {{128, 149}, light}, {{127, 150}, dark},
  };
  for (auto [p, c] : expected) EXPECT_EQ(b.pixel(p.first, p.second), c) << p.first << "," << p.second;
}

TEST(MapRender, RoadWobblesAcrossThreeRowsAndEndsOnTheCentreLine) {
  map_grid g = square_corners();
  add_room(g, 9, 11, 10, 1, map_marker::road);
  add_room(g, 11, 11, 10, 52, map_marker::road);
  // Seed 1 xor 52 takes the wobble through every offset, and each of its
  // four jumps shows in the offsets.
  const int offsets[22] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2};
  std::set<point> dark = {{104, 127}, {127, 127}, {128, 127}}, light = {{127, 126}, {127, 128}};
  for (int i = 0; i < 22; ++i) {
    const int x = 105 + i, top = 127 - offsets[i];
    light.insert({x, top});
    dark.insert({x, top + 1});
    light.insert({x, top + 2});
  }
  const pixel_bitmap b = paint(g);
  EXPECT_EQ(pixels_of(b, map_colour::road_dark), dark);
  EXPECT_EQ(pixels_of(b, map_colour::road_light), light);
}

TEST(MapRender, TrailIsOneDottedLineThatWanders) {
  struct row {
    const char* name;
    point first, second;  // west or upper room first
    int first_seed, second_seed;
    std::vector<point> dots;
  };
  // Seeds 5 and 7: 19 of the 22 columns get a dot; the wobble takes the
  // trail over all three rows, but the two dots at each end stay on the
  // centre line.
  const std::vector<point> east_west = {
      {105, 127}, {106, 127}, {107, 128}, {108, 128}, {109, 128}, {110, 127}, {111, 127},
      {112, 126}, {113, 126}, {115, 126}, {116, 126}, {117, 126}, {118, 126}, {121, 126},
      {122, 126}, {123, 126}, {124, 126}, {125, 127}, {126, 127}};
  std::vector<point> north_south;
  // Upper seed 7, lower 3: the trail drifts one to the west, but the two
  // dots at each end stay on the centre line.
  for (int y = 127; y <= 148; ++y) north_south.push_back({y >= 130 && y <= 146 ? 126 : 127, y});
  const std::vector<row> rows = {
      {"east-west", {9, 11}, {11, 11}, 5, 7, east_west},
      {"north-south", {11, 11}, {11, 13}, 7, 3, north_south},
  };
  for (const row& r : rows) {
    map_grid g = square_corners();
    add_room(g, r.first.first, r.first.second, 10, r.first_seed, map_marker::trail);
    add_room(g, r.second.first, r.second.second, 10, r.second_seed, map_marker::road);
    EXPECT_EQ(pixels_of(paint(g), map_colour::road_dark), std::set<point>(r.dots.begin(), r.dots.end())) << r.name;
  }
}

TEST(MapRender, DiagonalRoadIsADarkStaircaseBetweenLightEdges) {
  struct row {
    const char* name;
    point start;         // centre of the room the staircase starts from
    int step_x;          // its step along x; it always climbs one row
    const char* pattern; // per step: the extra dark pixel above ('a') or sideways ('s')
  };
  // Each diagonal seeds from its own two rooms: the one it starts from (SW
  // or SE) seed 5 and the other one seed 7, so both draw the same staircase,
  // mirrored. The rooms of the other diagonal are there too, unmarked, with
  // seeds of their own that must not matter.
  const row rows[] = {
      {"NE-SW", {127, 149}, +1, "sssaaasasasassasassasa"},  // 5 xor 2 * 7
      {"NW-SE", {149, 149}, -1, "sssaaasasasassasassasa"},
  };
  for (const row& r : rows) {
    map_grid g = square_corners();
    const bool ne_sw = r.step_x > 0;
    const int road = map_marker::road;
    add_room(g, 13, 11, 10, ne_sw ? 7 : 3, ne_sw ? road : 0);  // NE
    add_room(g, 11, 13, 10, ne_sw ? 5 : 4, ne_sw ? road : 0);  // SW
    add_room(g, 11, 11, 10, ne_sw ? 9 : 7, ne_sw ? 0 : road);  // NW
    add_room(g, 13, 13, 10, ne_sw ? 6 : 5, ne_sw ? 0 : road);  // SE
    g.at(12, 12).link = corner(map_link::none, map_link::none);
    const pixel_bitmap b = paint(g);
    SCOPED_TRACE(r.name);
    // From one centre to the other: the middle diagonal all dark, and at
    // every step one of the light edge pixels beside it darkened.
    for (int i = 0; i <= 22; ++i)
      EXPECT_EQ(b.pixel(r.start.first + i * r.step_x, r.start.second - i), map_colour::road_dark) << i;
    for (int i = 0; i < 22; ++i) {
      const int x = r.start.first + i * r.step_x, y = r.start.second - i;
      const bool above = r.pattern[i] == 'a';
      EXPECT_EQ(b.pixel(x, y - 1), above ? map_colour::road_dark : map_colour::road_light) << i;
      EXPECT_EQ(b.pixel(x + r.step_x, y), above ? map_colour::road_light : map_colour::road_dark) << i;
    }
    // The light edges reach one pixel past each centre.
    EXPECT_EQ(b.pixel(r.start.first - r.step_x, r.start.second), map_colour::road_light);
    EXPECT_EQ(b.pixel(r.start.first + 23 * r.step_x, r.start.second - 22), map_colour::road_light);
  }
}

TEST(MapRender, NorthWestRoomSeedShapesTheNorthWestToSouthEastRoad) {
  auto nw_se_dark = [](int nw_seed) {
    map_grid g = square_corners();
    add_room(g, 11, 11, 10, nw_seed, map_marker::road);
    add_room(g, 13, 13, 10, 5, map_marker::road);
    g.at(12, 12).link = corner(map_link::none, map_link::none);
    return pixels_of(paint(g), map_colour::road_dark);
  };
  EXPECT_NE(nw_se_dark(7), nw_se_dark(8));
}

// A diagonal way is held back by the closed half of its own diagonal of the
// corner (bits 0-5 are the NW-SE half), whatever the other half is. The
// corner's middle pixel lies on either staircase.
TEST(MapRender, DiagonalWaysLookAtTheirOwnHalfOfTheCorner) {
  struct row {
    int32_t nwse, nesw;
    bool ne_sw_way, nw_se_way;
  };
  const row rows[] = {
      {map_link::none, map_link::none, true, true},
      {map_link::closed, map_link::none, true, false},  // open NE-SW passage beside a square NW-SE half
      {map_link::none, map_link::closed, false, true},  // square NE-SW half: no road across its wall
      {map_link::closed, map_link::closed, false, false},
  };
  const point middle{line(12) + 1, line(12) + 1};
  for (const row& r : rows) {
    for (bool ne_sw : {true, false}) {
      map_grid g = square_corners();
      add_room(g, ne_sw ? 13 : 11, 11, 10, 7, map_marker::road);
      add_room(g, ne_sw ? 11 : 13, 13, 10, 5, map_marker::road);
      g.at(12, 12).link = corner(r.nwse, r.nesw);
      SCOPED_TRACE(testing::Message() << "halves " << r.nwse << "/" << r.nesw << (ne_sw ? " NE-SW" : " NW-SE"));
      const pixel_bitmap b = paint(g);
      const bool way = ne_sw ? r.ne_sw_way : r.nw_se_way;
      EXPECT_EQ(b.pixel(middle.first, middle.second) == map_colour::road_dark, way);
      EXPECT_EQ(count(b, map_colour::road_dark) > 0, way);
      EXPECT_EQ(count(b, map_colour::road_light) > 0, way);
    }
  }
}

TEST(MapRender, SymbolsMarkSpecialRoomsAndExitsUpAndDown) {
  const std::vector<point> star = {{127, 118}, {121, 133}, {136, 127}, {121, 121},
                                   {127, 136}, {133, 121}, {118, 127}, {133, 133}};
  const std::vector<point> up = {{127, 118}, {124, 121}, {130, 121}, {127, 119}, {124, 122}, {130, 122}};
  const std::vector<point> down = {{127, 136}, {124, 133}, {130, 133}, {127, 135}, {124, 132}, {130, 132}};
  struct row {
    int32_t markers;
    std::vector<point> black, not_black;
  };
  const std::vector<row> rows = {
      {0, {}, {{127, 118}, {124, 121}, {124, 133}, {121, 133}, {118, 127}}},
      {map_marker::special, star, {{124, 121}, {130, 133}}},
      {map_marker::exit_up, up, {{124, 133}, {121, 133}, {118, 127}}},
      {map_marker::exit_down, down, {{124, 121}, {121, 133}, {118, 127}}},
      {map_marker::exit_up | map_marker::exit_down, {{124, 121}, {124, 133}, {130, 122}, {130, 132}}, {{118, 127}}},
      // The star alone: no chevron beside it.
      {map_marker::special | map_marker::exit_up, star, {{124, 121}, {130, 121}}},
  };
  for (const row& r : rows) {
    map_grid g = square_corners();
    add_room(g, 11, 11, 10, 7, r.markers);
    const pixel_bitmap b = paint(g);
    SCOPED_TRACE(testing::Message() << "markers " << r.markers);
    for (auto [x, y] : r.black) EXPECT_EQ(b.pixel(x, y), black) << x << "," << y;
    for (auto [x, y] : r.not_black) EXPECT_NE(b.pixel(x, y), black) << x << "," << y;
  }
}

TEST(MapRender, SameRoomAlwaysGetsTheSameTexture) {
  map_grid alone = square_corners();
  add_room(alone, 11, 11, 10, 7);
  map_grid moved = square_corners();
  add_room(moved, 5, 7, 10, 7);
  add_room(moved, 7, 7, 1, 99);
  add_room(moved, 5, 9, 2, 12);
  map_grid reseeded = square_corners();
  add_room(reseeded, 11, 11, 10, 8);

  const pixel_bitmap a = paint(alone), again = paint(alone), b = paint(moved), c = paint(reseeded);
  EXPECT_EQ(std::vector<uint8_t>(a.data(), a.data() + a.stride() * a.height()),
            std::vector<uint8_t>(again.data(), again.data() + again.stride() * again.height()));

  // The speckled inside of the tile, 19 pixels square from P(x) - 8.
  int differences = 0;
  for (int dy = 0; dy < 19; ++dy) {
    for (int dx = 0; dx < 19; ++dx) {
      const rgba here = a.pixel(118 + dx, 118 + dy);
      EXPECT_EQ(b.pixel(line(5) - 8 + dx, line(7) - 8 + dy), here) << dx << "," << dy;
      differences += c.pixel(118 + dx, 118 + dy) != here;
    }
  }
  EXPECT_GT(differences, 0) << "another seed, another texture";
  EXPECT_EQ(count(a, stone_light, 118, 118, 136, 136), 11);
}

TEST(MapRender, NotLoggedInTheImageIsBlack) {
  map_grid g = lone_room(map_link::none);
  add_room(g, 9, 11, 3, 4, map_marker::road | map_marker::special);
  g.at(10, 11).link = map_link::closed;
  const pixel_bitmap b = paint(g, s, false);
  EXPECT_EQ(count(b, black), b.width() * b.height());

  // Painting again logged out also wipes an earlier picture.
  pixel_bitmap reused(map_cells * s + 1, map_cells * s + 1);
  paint_map(reused, g, s, true);
  paint_map(reused, g, s, false);
  EXPECT_EQ(count(reused, black), reused.width() * reused.height());
}

#include "automap/map_renderer.h"

#include <cmath>
#include <utility>

namespace {

constexpr rgba grey{64, 64, 64};

// Bases of terrains 1..32 (27 has no colour of its own). Three terrains
// have speckles of their own rather than derived ones: see terrain_palette.
constexpr rgba terrain_bases[] = {
    {96, 96, 96},    {128, 90, 34},  {0, 255, 0},    {0, 192, 0},     {0, 128, 0},     {0, 64, 0},
    {64, 96, 128},   {96, 160, 96},  {240, 240, 32}, {192, 192, 192}, {128, 128, 128}, {240, 240, 64},
    {128, 80, 128},  {240, 240, 96}, {64, 144, 64},  {240, 240, 128}, {32, 192, 64},   {0, 0, 128},
    {0, 240, 240},   {0, 32, 208},   {0, 0, 96},     {48, 48, 48},    {0, 0, 0},       {255, 255, 255},
    {255, 32, 0},    {128, 96, 96},  grey,           {144, 112, 64},  {32, 160, 96},   {240, 240, 160},
    {255, 255, 255}, {0, 16, 160},
};
constexpr int palette_size = int(sizeof terrain_bases / sizeof terrain_bases[0]);

// Integer arithmetic gives the exact floor of 0.9 and 1.2 times a channel;
// a light channel that would pass 255 (from 214 up) is held at 255.
constexpr int darker(int c) { return c * 9 / 10; }
constexpr int lighter(int c) { return c >= 214 ? 255 : c * 12 / 10; }

class painter {
 public:
  painter(pixel_bitmap& image, const map_grid& grid, int cell_size)
      : img_(image), grid_(grid), s_(cell_size), h_(cell_size / 2), q_(cell_size / 4) {}

  void paint() {
    terrain_pass();
    corner_pass();
    road_pass();
    symbol_pass();
    doorway_pass();
  }

 private:
  // The pixel line through grid coordinate n.
  int line(int n) const { return n * s_ + h_; }
  bool exists(int x, int y) const { return grid_.room_exists(x, y); }
  int32_t markers(int x, int y) const { return grid_.get(x, y).markers; }
  uint32_t seed(int x, int y) const { return uint32_t(grid_.get(x, y).seed); }
  terrain_colours colours(int x, int y) const { return terrain_palette(grid_.get(x, y).terrain); }
  // Where a neighbour's colour is needed, a missing room is black.
  rgba base(int x, int y) const { return exists(x, y) ? colours(x, y).base : map_colour::background; }

  void terrain_pass();
  void corner_blend(int x, int y);
  void texture(int x, int y);
  void corner_pass();
  void wall_stubs(int x, int y, int cx, int cy);
  void road_pass();
  void east_west_road(int x, int y);
  void north_south_road(int x, int y);
  void ne_sw_road(int x, int y);
  void nw_se_road(int x, int y);
  void symbol_pass();
  void star(int c, int d);
  void doorway_pass();

  pixel_bitmap& img_;
  const map_grid& grid_;
  const int s_, h_, q_;
};

void painter::terrain_pass() {
  for (int y = 1; y < map_cells; y += 2)
    for (int x = 1; x < map_cells; x += 2)
      if (exists(x, y))
        img_.fill_rect(x * s_ - h_ + 1, y * s_ - h_ + 1, (x + 2) * s_ - h_, (y + 2) * s_ - h_, colours(x, y).base);

  // The blend bands stop short of the corners, which get their own
  // bilinear patch below.
  for (int x = 1; x < map_cells; x += 2)
    for (int y = 2; y <= 20; y += 2)
      if (exists(x, y - 1) || exists(x, y + 1))
        img_.gradient_rect_y(line(x) + 3 - s_, line(y), line(x) - 1 + s_, line(y) + 2, base(x, y - 1), base(x, y + 1));
  for (int y = 1; y < map_cells; y += 2)
    for (int x = 2; x <= 20; x += 2)
      if (exists(x - 1, y) || exists(x + 1, y))
        img_.gradient_rect_x(line(x), line(y) + 3 - s_, line(x) + 2, line(y) - 1 + s_, base(x - 1, y), base(x + 1, y));
  for (int y = 2; y <= 20; y += 2)
    for (int x = 2; x <= 20; x += 2)
      if (exists(x - 1, y - 1) || exists(x + 1, y - 1) || exists(x - 1, y + 1) || exists(x + 1, y + 1))
        corner_blend(x, y);

  for (int y = 1; y < map_cells; y += 2)
    for (int x = 1; x < map_cells; x += 2)
      if (exists(x, y)) texture(x, y);
}

// One channel of the 3 by 3 corner patch: the left and right edges run
// from the northern colours towards the southern ones in quarter steps,
// and each row runs from its left edge towards its right one the same way.
int blend_channel(int nw, int ne, int sw, int se, int row, int k) {
  const int left_step = (sw - nw) / 4, right_step = (se - ne) / 4;
  const int left = nw + (row + 1) * left_step;
  const int right = ne + (row + 1) * right_step;
  return left + k * ((right - left) / 4);
}

void painter::corner_blend(int x, int y) {
  const rgba nw = base(x - 1, y - 1), ne = base(x + 1, y - 1);
  const rgba sw = base(x - 1, y + 1), se = base(x + 1, y + 1);
  const int cx = line(x), cy = line(y);
  for (int row = 0; row < 3; ++row)
    for (int k = 1; k <= 3; ++k)
      img_.plot_rgb(cx + k - 1, cy + row, blend_channel(nw.red, ne.red, sw.red, se.red, row, k),
                    blend_channel(nw.green, ne.green, sw.green, se.green, row, k),
                    blend_channel(nw.blue, ne.blue, sw.blue, se.blue, row, k), 255);
}

void painter::texture(int x, int y) {
  const int64_t span = 2 * s_ - 3;
  const int count = int(span * span / 32);
  if (count <= 0) return;
  const terrain_colours c = colours(x, y);
  const int left = x * s_ - h_ + 2, top = y * s_ - h_ + 2;
  map_pattern_random random(seed(x, y));
  for (const rgba& colour : {c.light, c.dark}) {
    for (int i = 0; i < count; ++i) {
      const int64_t r1 = random.next();
      const int64_t r2 = random.next();
      img_.plot(left + int((r1 * span) >> 15), top + int((r2 * span) >> 15), colour);
    }
  }
}

void painter::corner_pass() {
  const rgba white = map_colour::wall;
  for (int x = 0; x < map_cells; x += 2) {
    for (int y = 0; y < map_cells; y += 2) {
      const int cx = line(x), cy = line(y), h = h_, q = q_;
      const int32_t d1 = grid_.nwse_kind(x, y), d2 = grid_.nesw_kind(x, y);
      const bool nw = exists(x - 1, y - 1), ne = exists(x + 1, y - 1);
      const bool sw = exists(x - 1, y + 1), se = exists(x + 1, y + 1);
      const bool up = grid_.link(x, y - 1) != 0, down = grid_.link(x, y + 1) != 0;
      const bool left = grid_.link(x - 1, y) != 0, right = grid_.link(x + 1, y) != 0;
      bool passage = false;

      // The NW-SE passage: each side is walled unless a room there is open
      // to both borders of the corner on its side.
      if (d1 != map_link::closed && (nw || se)) {
        passage = true;
        const rgba a = base(x - 1, y - 1), b = base(x + 1, y + 1);
        const bool ne_side = !ne || (up && right), sw_side = !sw || (down && left);
        if (ne_side) {
          img_.draw_line(cx + 1, cy + 1 - h, cx + 1 + h, cy + 1, white);
          img_.draw_line(cx + 2, cy + 1 - h, cx + 1 + h, cy, white);
          img_.draw_line(cx + 3, cy + 1 - h, cx + 1 + h, cy - 1, white);
          img_.draw_line(cx + 3, cy - h, cx + 2 + h, cy - 1, white);
          for (int k = 0; k < h; ++k) img_.draw_gradient_line(cx, cy + 1 - h + k, cx + 1 + h - k, cy + 2, a, b);
        }
        if (sw_side) {
          img_.draw_line(cx + 1 - h, cy + 1, cx + 1, cy + 1 + h, white);
          img_.draw_line(cx + 1 - h, cy + 2, cx, cy + 1 + h, white);
          img_.draw_line(cx + 1 - h, cy + 3, cx - 1, cy + 1 + h, white);
          img_.draw_line(cx - h, cy + 3, cx - 1, cy + 2 + h, white);
          for (int k = 0; k < h; ++k) img_.draw_gradient_line(cx + 1 - h + k, cy, cx + 2, cy + 1 + h - k, a, b);
        }
        if (ne_side && sw_side && (d1 == map_link::green_bar || d1 == map_link::red_bar)) {
          const rgba bar = d1 == map_link::green_bar ? map_colour::green_bar : map_colour::red_bar;
          img_.draw_line(cx + q, cy + 2 - q, cx + 2 - q, cy + q, bar);
          img_.draw_line(cx + q + 1, cy + 2 - q, cx + 2 - q, cy + q + 1, bar);
        }
      }

      // The NE-SW passage; its shading runs from the SW room to the NE one.
      if (d2 != map_link::closed && (ne || sw)) {
        passage = true;
        const rgba a = base(x + 1, y - 1), b = base(x - 1, y + 1);
        const bool nw_side = !nw || (up && left), se_side = !se || (down && right);
        if (nw_side) {
          img_.draw_line(cx + 1 - h, cy + 1, cx + 1, cy + 1 - h, white);
          img_.draw_line(cx + 1 - h, cy, cx, cy + 1 - h, white);
          img_.draw_line(cx + 1 - h, cy - 1, cx - 1, cy + 1 - h, white);
          img_.draw_line(cx - h, cy - 1, cx - 1, cy - h, white);
          for (int k = 0; k < h; ++k) img_.draw_gradient_line(cx + 1 - h + k, cy + 2, cx + 2, cy + 1 - h + k, b, a);
        }
        if (se_side) {
          for (int i = 0; i < 3; ++i) img_.draw_line(cx + 1 + i, cy + 1 + h, cx + 1 + h, cy + 1 + i, white);
          img_.draw_line(cx + 3, cy + 2 + h, cx + 2 + h, cy + 3, white);
          for (int j = h; j >= 1; --j) img_.draw_gradient_line(cx, cy + 1 + j, cx + 1 + j, cy, b, a);
        }
        if (nw_side && se_side && (d2 == map_link::green_bar || d2 == map_link::red_bar)) {
          const rgba bar = d2 == map_link::green_bar ? map_colour::green_bar : map_colour::red_bar;
          img_.draw_line(cx + 2 - q, cy + 2 - q, cx + q, cy + q, bar);
          img_.draw_line(cx + 2 - q, cy + 1 - q, cx + q + 1, cy + q, bar);
        }
      }

      // A passage replaces the square corner, stubs and all, even when both
      // its sides were left open.
      if (!passage) wall_stubs(x, y, cx, cy);
    }
  }
}

// Three pixels wide and half a cell long from the corner along each
// border that has a wall: the stubs of the two corners of a border leave
// its middle cell open, which the doorway pass fills or leaves.
void painter::wall_stubs(int x, int y, int cx, int cy) {
  const rgba white = map_colour::wall;
  const int h = h_;
  if (grid_.link(x, y - 1) != 0) {
    img_.draw_line(cx, cy + 1 - h, cx, cy + 1, white);
    img_.draw_line(cx + 1, cy - h, cx + 1, cy + 2, white);
    img_.draw_line(cx + 2, cy + 1 - h, cx + 2, cy + 1, white);
  }
  if (grid_.link(x, y + 1) != 0) {
    img_.draw_line(cx, cy + 1, cx, cy + 1 + h, white);
    img_.draw_line(cx + 1, cy, cx + 1, cy + 2 + h, white);
    img_.draw_line(cx + 2, cy + 1, cx + 2, cy + 1 + h, white);
  }
  if (grid_.link(x - 1, y) != 0) {
    img_.draw_line(cx + 1 - h, cy, cx + 1, cy, white);
    img_.draw_line(cx - h, cy + 1, cx + 2, cy + 1, white);
    img_.draw_line(cx + 1 - h, cy + 2, cx + 1, cy + 2, white);
  }
  if (grid_.link(x + 1, y) != 0) {
    img_.draw_line(cx + 1, cy, cx + 1 + h, cy, white);
    img_.draw_line(cx, cy + 1, cx + 2 + h, cy + 1, white);
    img_.draw_line(cx + 1, cy + 2, cx + 1 + h, cy + 2, white);
  }
}

// The sideways drift of a road: a random walk over 0..6 whose value maps
// to an offset of 0, 1 or 2 pixels. Leaving the middle band lands at the
// far end of an outer one (2 -> 0, 4 -> 6) and coming back lands in the
// middle (1 -> 3, 5 -> 3), so a kink holds for a few pixels before the
// next one rather than jittering at every step.
struct wobble {
  int n = 3;
  int offset() const { return n < 2 ? 0 : n < 5 ? 1 : 2; }
  void step(map_pattern_random& random) {
    const int r = random.next() & 15;
    if (r < 4 && n > 0) n = n == 5 ? 3 : n == 2 ? 0 : n - 1;
    if (r > 11 && n < 6) n = n == 1 ? 3 : n == 4 ? 6 : n + 1;
  }
};

enum class way { none, road, trail };

// Both rooms must exist and carry a road or a trail; a road only where
// both carry one, otherwise the pair gets the humbler trail.
way way_between(const map_grid& grid, int x1, int y1, int x2, int y2) {
  if (!grid.room_exists(x1, y1) || !grid.room_exists(x2, y2)) return way::none;
  const int32_t a = grid.get(x1, y1).markers, b = grid.get(x2, y2).markers;
  constexpr int32_t either = map_marker::road | map_marker::trail;
  if ((a & either) == 0 || (b & either) == 0) return way::none;
  return (a & b & map_marker::road) ? way::road : way::trail;
}

void painter::road_pass() {
  for (int x = 1; x <= 19; x += 2)
    for (int y = 1; y <= 21; y += 2) east_west_road(x, y);
  for (int x = 1; x <= 21; x += 2)
    for (int y = 1; y <= 19; y += 2) north_south_road(x, y);
  for (int x = 2; x <= 20; x += 2)
    for (int y = 2; y <= 20; y += 2) ne_sw_road(x, y);
  for (int x = 2; x <= 20; x += 2)
    for (int y = 2; y <= 20; y += 2) nw_se_road(x, y);
}

void painter::east_west_road(int x, int y) {
  const way w = way_between(grid_, x, y, x + 2, y);
  if (w == way::none || grid_.link(x + 1, y) == map_link::closed) return;
  map_pattern_random random(seed(x, y) ^ seed(x + 2, y));
  wobble drift;
  const int c = line(y) + 1, a = line(x) + 1, b = line(x + 2);
  if (w == way::road) {
    img_.plot(a - 1, c, map_colour::road_dark);
    for (int i = a; i <= b; ++i) {
      const int t = drift.offset();
      img_.plot(i, c - t, map_colour::road_light);
      img_.plot(i, c - t + 2, map_colour::road_light);
      img_.plot(i, c - t + 1, map_colour::road_dark);
      drift.step(random);
    }
    // Back on the centre line where it meets the next stretch.
    const int i = b + 1;
    img_.plot(i, c - 1, map_colour::road_light);
    img_.plot(i, c + 1, map_colour::road_light);
    img_.plot(i, c, map_colour::road_dark);
    img_.plot(i + 1, c, map_colour::road_dark);
  } else {
    for (int i = a; i <= b; ++i) {
      const int row = (a + 1 < i && i < b - 1) ? c + 1 - drift.offset() : c;
      if (random.next() & 0xF0) img_.plot(i, row, map_colour::road_dark);
      drift.step(random);
    }
  }
}

void painter::north_south_road(int x, int y) {
  const way w = way_between(grid_, x, y, x, y + 2);
  if (w == way::none || grid_.link(x, y + 1) == map_link::closed) return;
  map_pattern_random random(seed(x, y + 2) ^ (2u * seed(x, y)));
  wobble drift;
  const int c = line(x) + 1, a = line(y) + 1, b = line(y + 2);
  if (w == way::road) {
    if (a >= b) return;
    for (int i = a; i <= b; ++i) {
      const int t = drift.offset();
      img_.plot(c - t, i, map_colour::road_light);
      img_.plot(c - t + 2, i, map_colour::road_light);
      img_.plot(c - t + 1, i, map_colour::road_dark);
      drift.step(random);
    }
    const int i = b + 1;
    img_.plot(c - 1, i, map_colour::road_light);
    img_.plot(c + 1, i, map_colour::road_light);
    img_.plot(c, i, map_colour::road_dark);
    img_.plot(c, i + 1, map_colour::road_dark);
  } else {
    for (int i = a; i <= b; ++i) {
      const int column = (a + 1 < i && i < b - 1) ? c + 1 - drift.offset() : c;
      if (random.next() & 0xF0) img_.plot(column, i, map_colour::road_dark);
      drift.step(random);
    }
  }
}

// Each diagonal way belongs to its own half of the corner (bits 0-5 are the
// NW-SE half): a closed half holds back only its own way. A way's pattern
// seeds from its own two rooms, the one it starts from (SW or SE) once and
// the other one twice.
void painter::ne_sw_road(int x, int y) {
  const way w = way_between(grid_, x + 1, y - 1, x - 1, y + 1);
  if (w == way::none || grid_.nesw_kind(x, y) == map_link::closed) return;
  map_pattern_random random(seed(x - 1, y + 1) ^ (2u * seed(x + 1, y - 1)));
  const int X = line(x) + 1, Y = line(y) + 1, s = s_;
  if (w == way::road) {
    img_.draw_line(X - s - 1, Y + s, X + s, Y - s - 1, map_colour::road_light);
    img_.draw_line(X - s, Y + s + 1, X + s + 1, Y - s, map_colour::road_light);
  }
  int px = X - s, py = Y + s;
  for (int i = 0; i < 2 * s; ++i) {
    if (random.next() & 1) img_.plot(px, py - 1, map_colour::road_dark);
    else img_.plot(px + 1, py, map_colour::road_dark);
    img_.plot(px, py, map_colour::road_dark);
    ++px;
    --py;
  }
  img_.plot(px, py, map_colour::road_dark);
}

void painter::nw_se_road(int x, int y) {
  const way w = way_between(grid_, x - 1, y - 1, x + 1, y + 1);
  if (w == way::none || grid_.nwse_kind(x, y) == map_link::closed) return;
  map_pattern_random random(seed(x + 1, y + 1) ^ (2u * seed(x - 1, y - 1)));
  const int X = line(x) + 1, Y = line(y) + 1, s = s_;
  if (w == way::road) {
    img_.draw_line(X + s + 1, Y + s, X - s, Y - s - 1, map_colour::road_light);
    img_.draw_line(X + s, Y + s + 1, X - s - 1, Y - s, map_colour::road_light);
  }
  int px = X + s, py = Y + s;
  for (int i = 0; i < 2 * s; ++i) {
    if (random.next() & 1) img_.plot(px, py - 1, map_colour::road_dark);
    else img_.plot(px - 1, py, map_colour::road_dark);
    img_.plot(px, py, map_colour::road_dark);
    --px;
    --py;
  }
  img_.plot(px, py, map_colour::road_dark);
}

void painter::symbol_pass() {
  const rgba black = map_colour::symbol;
  for (int y = 1; y < map_cells; y += 2) {
    for (int x = 1; x < map_cells; x += 2) {
      if (!exists(x, y)) continue;
      const int c = line(x) + 1, d = line(y) + 1;
      const int32_t m = markers(x, y);
      // A special room's star fills the tile; exit chevrons would only
      // clutter it.
      if (m & map_marker::special) {
        star(c, d);
        continue;
      }
      const int g = s_ / 3;
      if (m & map_marker::exit_up) {
        const int tip = d - s_ + 2;
        for (int lower = 0; lower < 2; ++lower) {
          img_.draw_line(c, tip + lower, c - g, tip + g + lower, black);
          img_.draw_line(c, tip + lower, c + g, tip + g + lower, black);
        }
      }
      if (m & map_marker::exit_down) {
        const int tip = d + s_ - 2;
        for (int higher = 0; higher < 2; ++higher) {
          img_.draw_line(c, tip - higher, c - g, tip - g - higher, black);
          img_.draw_line(c, tip - higher, c + g, tip - g - higher, black);
        }
      }
    }
  }
}

// Eight points 135 degrees apart, joined in order: the lines cross to form
// an eight-pointed star, and the eighth line closes it at the top point.
void painter::star(int c, int d) {
  const double g = s_ - 2;
  const double degree = std::acos(-1.0) / 180.0;
  auto point = [&](int i) {
    const double a = double((i * 135) % 360) * degree;
    return std::pair<int, int>(c - int(std::trunc(g * std::sin(a))), d - int(std::trunc(g * std::cos(a))));
  };
  for (int i = 0; i < 8; ++i) {
    const auto [x1, y1] = point(i);
    const auto [x2, y2] = point(i + 1);
    img_.draw_line(x1, y1, x2, y2, map_colour::symbol);
  }
}

void painter::doorway_pass() {
  const rgba white = map_colour::wall;
  // Vertical links: the border between the rooms above and below.
  for (int y = 0; y < map_cells; y += 2) {
    for (int x = 1; x < map_cells; x += 2) {
      const int32_t kind = grid_.link(x, y);
      const int left = x * s_, r = line(y);
      if (kind == map_link::green_bar || kind == map_link::red_bar) {
        img_.draw_line(left + 1, r + 1, left + s_, r + 1,
                       kind == map_link::green_bar ? map_colour::green_bar : map_colour::red_bar);
      } else if (kind == map_link::closed) {
        img_.draw_line(left + 1, r, left + s_, r, white);
        img_.draw_line(left, r + 1, left + s_ + 1, r + 1, white);
        img_.draw_line(left + 1, r + 2, left + s_, r + 2, white);
      }
    }
  }
  // Horizontal links: the border between the rooms to the west and east.
  for (int y = 1; y < map_cells; y += 2) {
    for (int x = 0; x < map_cells; x += 2) {
      const int32_t kind = grid_.link(x, y);
      const int c = line(x), top = y * s_;
      if (kind == map_link::green_bar || kind == map_link::red_bar) {
        img_.draw_line(c + 1, top + 1, c + 1, top + s_,
                       kind == map_link::green_bar ? map_colour::green_bar : map_colour::red_bar);
      } else if (kind == map_link::closed) {
        img_.draw_line(c, top + 1, c, top + s_, white);
        img_.draw_line(c + 1, top, c + 1, top + s_ + 1, white);
        img_.draw_line(c + 2, top + 1, c + 2, top + s_, white);
      }
    }
  }
}

}  // namespace

terrain_colours terrain_palette(int32_t terrain) {
  switch (terrain) {
    case 19: return {rgba(0, 240, 240), rgba(0, 192, 240), rgba(128, 255, 255)};
    case 24: return {rgba(255, 255, 255), rgba(160, 240, 255), rgba(192, 255, 255)};
    case 25: return {rgba(255, 32, 0), rgba(224, 0, 0), rgba(255, 160, 0)};
    default: break;
  }
  const rgba b = terrain >= 1 && terrain <= palette_size ? terrain_bases[terrain - 1] : grey;
  return {b, rgba(darker(b.red), darker(b.green), darker(b.blue)),
          rgba(lighter(b.red), lighter(b.green), lighter(b.blue))};
}

void paint_map(pixel_bitmap& image, const map_grid& grid, int cell_size, bool logged_in) {
  image.fill(map_colour::background);
  if (!logged_in || cell_size <= 0) return;
  painter(image, grid, cell_size).paint();
}

/*
 * Geometry of the map compass: the direction table, the corners of each arrow, where the arrows
 * sit for a view size, and which direction lies under a point. All four use the same index
 * numbering.
 */
#include "automap/compass.h"

#include <cmath>

const std::array<compass_direction, 11>& compass_directions() {
  static const std::array<compass_direction, 11> directions = {{
      {"", 0, ""},
      {"east", 4, "E"},
      {"southeast", 8, "SE"},
      {"south", 16, "S"},
      {"southwest", 32, "SW"},
      {"west", 64, "W"},
      {"northwest", 128, "NW"},
      {"north", 1, "N"},
      {"northeast", 2, "NE"},
      {"down", 512, "D"},
      {"up", 256, "U"},
  }};
  return directions;
}

std::array<compass_point, 7> arrow_polygon(int x, int y, double angle, int size) {
  // u is a quarter of size; e, h and i are its rotated components, rounded to the nearest pixel,
  // and every corner is a small multiple of them.
  const double theta = angle * 3.1415926536 / 180;
  const int u = size / 4;
  const double cs = std::cos(theta), sn = std::sin(theta);
  const int e = int(std::floor(-u * sn + 0.5));
  const int h = int(std::floor(u * cs + 0.5));
  const int i = int(std::floor(u * sn + 0.5));
  const std::array<compass_point, 7> relative = {{
      {-4 * e, -4 * h},
      {4 * h, 4 * i},
      {2 * h, 2 * i},
      {2 * h + 3 * e, 2 * i + 3 * h},
      {3 * e - 2 * h, 3 * h - 2 * i},
      {-2 * h, -2 * i},
      {-4 * h, -4 * i},
  }};
  std::array<compass_point, 7> out;
  for (size_t k = 0; k < relative.size(); ++k) out[k] = {x + relative[k].x, y + relative[k].y};
  return out;
}

int compass_hit_test(int x, int y, int view, int cell) {
  // At 84% of the view or more to the right, the bottom corner is down (9) and the top corner is
  // up (10).
  if (x >= 84 * view / 100) {
    if (y >= 84 * view / 100) return 9;
    if (y <= 16 * view / 100) return 10;
  }
  const int dx = x - view / 2;
  const int dy = y - view / 2;
  if (dx >= -(cell + 1) && dx <= cell + 1 && dy >= -(cell + 1) && dy <= cell + 1) return 0;
  // The 0.001 keeps a point straight above or below the centre from dividing by zero. Example: dx
  // 0 and dy 40 give alpha of about 90, so index (90+22)/45+1 = 3, south. An alpha of 338 or more
  // gives 9, which folds back to 1, east.
  int alpha = int(std::atan(std::fabs(double(dy) / (dx + 0.001))) * 360 / 6.2832);
  if (dx < 0) alpha = dy < 0 ? alpha - 180 : 180 - alpha;
  else if (dy < 0) alpha = -alpha;
  while (alpha < 0) alpha += 360;
  int index = (alpha + 22) / 45 + 1;
  if (index == 9) index = 1;
  return index;
}

std::array<compass_arrow, 10> compass_arrows(int view) {
  const int f = view / 2;
  const int d = 41 * view / 100;
  const int d2 = 71 * d / 100;
  const int big = 20 * view / 250;
  const int small = view / 10;
  const int c92 = 92 * view / 100;
  const int c8 = 8 * view / 100;
  return {{
      {7, {f, f - d}, 0, big},
      {3, {f, f + d}, 180, big},
      {1, {f + d, f}, 90, big},
      {5, {f - d, f}, 270, big},
      {9, {c92, c92}, 180, big},
      {10, {c92, c8}, 0, big},
      {6, {f - d2, f - d2}, -45, small},
      {8, {f + d2, f - d2}, 45, small},
      {4, {f - d2, f + d2}, -135, small},
      {2, {f + d2, f + d2}, 135, small},
  }};
}

// The compass drawn over the map while the mouse is on it: where each arrow
// sits, its shape, and which arrow a point belongs to.
#pragma once

#include <array>
#include <string_view>

// Direction indexes 1..10 (0: the player's own room, no direction).
struct compass_direction {
  std::string_view command;  // sent as if typed
  int exit_bit;              // in the room's exit mask
  std::string_view label;
};
// Index 0 is unused; 1 east, 2 southeast, ... 8 northeast, 9 down, 10 up.
const std::array<compass_direction, 11>& compass_directions();

struct compass_point {
  int x = 0;
  int y = 0;
  bool operator==(const compass_point&) const = default;
};

// The arrow at (x, y) pointing `angle` degrees clockwise from up, as seven
// polygon corners.
std::array<compass_point, 7> arrow_polygon(int x, int y, double angle, int size);

// The direction under (x, y) of a view `view` pixels wide with cells of
// `cell` pixels.
int compass_hit_test(int x, int y, int view, int cell);

// One arrow of the compass: its label, centre, angle and size for a view.
struct compass_arrow {
  int direction;  // index into compass_directions()
  compass_point centre;
  double angle;
  int size;
};
// In drawing order: N, S, E, W, D, U, NW, NE, SW, SE.
std::array<compass_arrow, 10> compass_arrows(int view);

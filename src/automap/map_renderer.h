// Paints the automap grid into the map image: a terrain picture rather than
// boxes and lines. Every room is a square tile of its terrain colour, two
// cells wide, blended into its neighbours and speckled from its own seed;
// walls are white lines with openings, diagonal passages cut the corners,
// roads and trails run from room centre to room centre, and black symbols
// mark special rooms and exits up and down.
//
// The painting is a pure function of the grid and the cell size: the same
// map always gives the same picture, so a room keeps its look while the
// player walks around it.
#pragma once

#include <cstdint>

#include "automap/pixel_bitmap.h"
#include "automap/map_model.h"

// The three colours of one terrain: the tile fill and the two texture
// speckles.
struct terrain_colours {
  rgba base;
  rgba dark;
  rgba light;
  constexpr bool operator==(const terrain_colours&) const = default;
};

// Any terrain value is accepted; values without an entry get grey.
terrain_colours terrain_palette(int32_t terrain);

// Fixed colours of the picture.
namespace map_colour {
inline constexpr rgba background{0, 0, 0};
inline constexpr rgba wall{255, 255, 255};
inline constexpr rgba green_bar{0, 128, 0};
inline constexpr rgba red_bar{192, 0, 0};
inline constexpr rgba road_dark{92, 51, 23};
inline constexpr rgba road_light{131, 90, 34};
inline constexpr rgba symbol{0, 0, 0};
}  // namespace map_colour

// The small generator behind textures and road wobble. It is reseeded from
// the grid for every room and every pair of rooms, so what one room draws
// never depends on the rooms painted before it.
class map_pattern_random {
 public:
  explicit map_pattern_random(uint32_t seed) : state_(seed) {}
  // 0..32767.
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return int((state_ >> 16) & 0x7FFFu);
  }

 private:
  uint32_t state_;
};

// Repaints the whole image from the grid at `cell_size` pixels per cell.
// The image is meant to be 23 * cell_size + 1 pixels square; anything
// outside it is clipped. While not logged in the image is only cleared to
// black, whatever the grid holds.
void paint_map(pixel_bitmap& image, const map_grid& grid, int cell_size, bool logged_in);

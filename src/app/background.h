// The main frame's background: an off-screen image in one of five styles,
// larger than the window so that small resizes reuse it, and the arithmetic
// that puts the logo and its caption in the corner the layout leaves free.
// Everything here is pixels and numbers; the frame only copies the image to
// the screen.
#pragma once

#include <memory>

#include "common/random.h"
#include "automap/pixel_bitmap.h"
#include "config/themes.h"

enum background_style : int { style_none = 0, style_solid = 1, style_maze1 = 2, style_maze2 = 3, style_bubbles = 4 };

struct pixel_size {
  int width = 0;
  int height = 0;
  constexpr bool operator==(const pixel_size&) const = default;
};

// The size of an image that has to cover a w x h window, given the old one
// (-1 x -1 when there is none): the larger of the two in each direction,
// rounded down to a multiple of 256, plus 256. It never shrinks and leaves
// 1 to 256 pixels of margin.
pixel_size grown_background_size(int w, int h, int old_width, int old_height);

// Fills a whole image in a style: None black, Solid colour 3, Maze1 and
// Maze2 (also any unknown style) the maze on black, Bubbles the bubbles on
// black. `pattern` is reseeded for every row, so what it held does not
// matter, and the pattern at a point does not depend on the image's size.
void fill_background(pixel_bitmap& image, int style, const background_palette& palette, random_generator& pattern);
void draw_maze(pixel_bitmap& image, rgba segment, rgba lighter_segment, random_generator& pattern);
void draw_bubbles(pixel_bitmap& image, const background_palette& palette, random_generator& pattern);

class frame_background {
 public:
  // Makes the image cover a w x h window in the style and palette (their
  // stored numbers). Without force nothing happens while the image is built
  // for them and at least w x h; a window that outgrows it gets the grown
  // size. With force the image is drawn again (a colour or style change)
  // at its present size when that still covers the window. Returns whether
  // the image was made anew.
  bool refresh(int w, int h, int style, int palette_value, bool force);

  // The image; after release_pixels it is drawn again when asked for (the
  // pattern at a point depends on nothing but the point), null while there
  // is none.
  const pixel_bitmap* image() const;
  // A screen copy of a window's size costs megabytes, and the screen keeps
  // its own: once it has one, the pixels go. Size, style and palette stay,
  // so refresh still knows when the image is current.
  void release_pixels() { image_.reset(); }
  bool holds_pixels() const { return image_ != nullptr; }
  // -1 while there is no image.
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  mutable std::unique_ptr<pixel_bitmap> image_;
  int width_ = -1;
  int height_ = -1;
  int built_style_ = -1;
  int built_palette_ = -1;
  // Only the patterns draw from this one, so they never disturb (and are
  // never disturbed by) the process-wide sequence.
  mutable random_generator pattern_;
};

struct pixel_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  constexpr bool operator==(const pixel_rect&) const = default;
  // Strictly inside: the edges themselves do not count.
  constexpr bool strictly_contains(int px, int py) const {
    return px > x && px < x + width && py > y && py < y + height;
  }
};

// Where the logo, its caption and the clickable area around both go in a
// w x h client area. The logo is normally 192 x 43; one that failed to
// decode counts as 0 x 0.
struct logo_placement {
  int logo_x = 0, logo_y = 0;
  int caption_x = 0, caption_y = 0;
  pixel_rect area;
};

// layout: 0 embedded (bottom right), 1 left top (bottom left), anything
// else left bottom (top left) -- the corner the side column leaves free.
logo_placement place_logo(int layout, int client_w, int client_h, int caption_w, int caption_h, int logo_w = 192,
                          int logo_h = 43);

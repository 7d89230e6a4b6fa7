#include "app/background.h"

#include <algorithm>

namespace {

constexpr int growth_step = 256;
constexpr int maze_cell = 5;
constexpr int bubble_cell = 16;
constexpr int largest_bubble = 5;  // radius

const rgba black(0, 0, 0, 255);

int grown(int wanted, int old) {
  const int m = std::max(wanted, old);
  return m - m % growth_step + growth_step;
}

}  // namespace

pixel_size grown_background_size(int w, int h, int old_width, int old_height) {
  return {grown(std::max(w, 0), old_width), grown(std::max(h, 0), old_height)};
}

// Every row of cells is seeded with its own y and every cell draws one
// number, so the segment at a grid point depends on nothing but the point.
// The loops run one cell past the right and bottom edges: a segment that
// starts there and points back reaches into the image, and leaving it out
// would make the pixels near the edge depend on the image's size.
void draw_maze(pixel_bitmap& image, rgba segment, rgba lighter_segment, random_generator& pattern) {
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h + maze_cell; y += maze_cell) {
    pattern.seed(uint32_t(y));
    for (int x = 0; x < w + maze_cell; x += maze_cell) {
      const uint32_t r = pattern.next();
      // Bits 2 to 4 all clear: one segment in eight is the lighter colour.
      const rgba colour = (r & 0x1Cu) == 0 ? lighter_segment : segment;
      switch (r & 3u) {
        case 0: image.draw_line(x, y, x + maze_cell, y, colour); break;
        case 1: image.draw_line(x, y, x, y + maze_cell, colour); break;
        case 2: image.draw_line(x, y, x - maze_cell, y, colour); break;
        default: image.draw_line(x, y, x, y - maze_cell, colour); break;
      }
    }
  }
}

// Four layers of small rings, darkest first. Like the maze, each row of
// 16-pixel cells has its own seed, and rows and columns go on far enough
// past the edges that every bubble reaching into the image is drawn.
void draw_bubbles(pixel_bitmap& image, const background_palette& palette, random_generator& pattern) {
  const int w = image.width(), h = image.height();
  const rgba pass_colour[4] = {rgba::opaque(palette.colour3()), rgba::opaque(palette.colour3()),
                               rgba::opaque(palette.colour2()), rgba::opaque(palette.colour1())};
  for (uint32_t p = 0; p < 4; ++p) {
    const uint32_t row_seed = 0x0A14CE3Fu + 137u * p;
    const uint32_t row_seed_step = 0x012D6870u + 16u * p;
    for (uint32_t k = 0;; ++k) {
      const int y = int(k) * bubble_cell;
      if (y >= h + largest_bubble) break;
      pattern.seed(row_seed + k * row_seed_step);
      for (int x = -bubble_cell; x < w + largest_bubble; x += bubble_cell) {
        const uint32_t a = pattern.next();
        const uint32_t b = pattern.next();
        const uint32_t c = pattern.next();
        const int cx = x + int(a & 15u), cy = y + int(b & 15u);
        const int radius = int((c >> 2) & 3u) + 2;
        image.fill_disc(cx, cy, radius, pass_colour[p]);
        image.fill_disc(cx, cy, radius - 1, black);
      }
    }
  }
}

void fill_background(pixel_bitmap& image, int style, const background_palette& palette, random_generator& pattern) {
  switch (style) {
    case style_none: image.fill(black); break;
    case style_solid: image.fill(rgba::opaque(palette.colour3())); break;
    case style_maze1:
      image.fill(black);
      draw_maze(image, rgba::opaque(palette.colour2()), rgba::opaque(palette.colour2()), pattern);
      break;
    case style_bubbles:
      image.fill(black);
      draw_bubbles(image, palette, pattern);
      break;
    default:  // Maze2, and whatever a newer or damaged file stored
      image.fill(black);
      draw_maze(image, rgba::opaque(palette.colour2()), rgba::opaque(palette.colour1()), pattern);
      break;
  }
}

bool frame_background::refresh(int w, int h, int style, int palette_value, bool force) {
  const bool covers = width_ >= w && height_ >= h;
  const bool current = width_ >= 0 && style == built_style_ && palette_value == built_palette_;
  if (covers && current && !force) return false;
  // A new look for a window the image still covers keeps its size: growing
  // on every colour or style change would only pile up memory and drawing
  // time for pixels nobody sees.
  if (!covers) {
    const pixel_size size = grown_background_size(w, h, width(), height());
    image_.reset();
    width_ = size.width;
    height_ = size.height;
  }
  if (!image_) image_ = std::make_unique<pixel_bitmap>(width_, height_);
  fill_background(*image_, style, background_palette_for(palette_value), pattern_);
  built_style_ = style;
  built_palette_ = palette_value;
  return true;
}

const pixel_bitmap* frame_background::image() const {
  if (!image_ && width_ >= 0) {
    image_ = std::make_unique<pixel_bitmap>(width_, height_);
    fill_background(*image_, built_style_, background_palette_for(built_palette_), pattern_);
  }
  return image_.get();
}

logo_placement place_logo(int layout, int client_w, int client_h, int caption_w, int caption_h, int logo_w,
                          int logo_h) {
  // The caption overlaps the lower part of the logo, which is black there.
  const int area_w = std::max(logo_w, caption_w);
  const int area_h = logo_h + caption_h - 5;
  const int half = area_w / 2;
  logo_placement p;
  p.area.width = area_w;
  p.area.height = area_h;
  switch (layout) {
    case 0:  // embedded: bottom right
      p.logo_x = client_w - logo_w / 2 - half;
      p.logo_y = client_h - logo_h - caption_h + 10;
      p.caption_x = client_w - caption_w / 2 - half;
      p.caption_y = client_h - caption_h;
      p.area.x = client_w - area_w;
      p.area.y = client_h - area_h;
      break;
    case 1:  // side column at the top: bottom left
      p.logo_x = half - logo_w / 2;
      p.logo_y = client_h - logo_h - caption_h + 10;
      p.caption_x = half - caption_w / 2;
      p.caption_y = client_h - caption_h;
      p.area.x = 0;
      p.area.y = client_h - area_h;
      break;
    default:  // side column at the bottom: top left
      p.logo_x = half - logo_w / 2;
      p.logo_y = 0;
      p.caption_x = half - caption_w / 2;
      p.caption_y = logo_h - 5;
      p.area.x = 0;
      p.area.y = 0;
      break;
  }
  return p;
}

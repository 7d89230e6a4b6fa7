// A 32-bit raster image with the few pixel operations the map renderer and
// the frame background paint with. The pixels live in our own memory, so
// drawing needs no toolkit and no device context; the wx side copies the
// finished image into a bitmap to show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/colour.h"

// One colour with its alpha, each channel 0..255.
struct rgba {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;

  constexpr rgba() = default;
  constexpr rgba(int r, int g, int b, int a = 255)
      : red(uint8_t(r)), green(uint8_t(g)), blue(uint8_t(b)), alpha(uint8_t(a)) {}
  // A fully opaque colour from a 24-bit one.
  static constexpr rgba opaque(rgb c) { return rgba(c.red(), c.green(), c.blue(), 255); }
  constexpr bool operator==(const rgba&) const = default;
};

// Coordinates: x to the right, y downwards, (0, 0) the top-left pixel.
// Rectangles and lines include both end points. Everything clips to the
// image; an empty image (a side of 0 or less) draws nothing.
class pixel_bitmap {
 public:
  static constexpr int bytes_per_pixel = 4;

  pixel_bitmap(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  // Rows of width pixels, each pixel the bytes blue, green, red, alpha.
  int stride() const { return width_ * bytes_per_pixel; }
  const uint8_t* data() const { return pixels_.data(); }
  // Black with alpha 0 outside the image.
  rgba pixel(int x, int y) const;

  void plot(int x, int y, rgba c);
  void plot_rgb(int x, int y, int red, int green, int blue, int alpha);
  void fill(rgba c);
  void fill_disc(int cx, int cy, int radius, rgba c);
  // Corners in any order.
  void fill_rect(int x1, int y1, int x2, int y2, rgba c);
  // Shaded from a on the left (top) towards b on the right (bottom). The
  // first column (row) is already one step away from a and the last falls
  // one step short of b.
  void gradient_rect_x(int x1, int y1, int x2, int y2, rgba a, rgba b);
  void gradient_rect_y(int x1, int y1, int x2, int y2, rgba a, rgba b);
  void draw_line(int x1, int y1, int x2, int y2, rgba c);
  // Runs from exactly a at (x1, y1) towards b at (x2, y2); always opaque.
  void draw_gradient_line(int x1, int y1, int x2, int y2, rgba a, rgba b);

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  uint8_t* at(int x, int y) { return pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * bytes_per_pixel; }
  void put(int x, int y, rgba c);
  // Fills columns (or rows) x1..x2 of rows y1..y2 (clipped) with the shade.
  void gradient_rect(int x1, int y1, int x2, int y2, rgba a, rgba b, bool along_x);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

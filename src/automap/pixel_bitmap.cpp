/*
 * Holds the image as a row-major byte buffer with four bytes per pixel (blue, green, red, alpha)
 * and paints into it with clipped primitives. Drawing calls either go through plot, which skips
 * pixels outside the image, or clip their rectangle or span first and then write with put, which
 * checks nothing. Lines step with integer error terms, and gradients carry their colours in 8.8
 * fixed point.
 */
#include "automap/pixel_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

// A side of zero or less leaves the image 0x0 with an empty buffer, so every drawing loop below
// runs zero times; otherwise pixels start all zero, black with alpha 0.
pixel_bitmap::pixel_bitmap(int width, int height) {
  if (width > 0 && height > 0) {
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height) * bytes_per_pixel, 0);
  }
}

rgba pixel_bitmap::pixel(int x, int y) const {
  if (!inside(x, y)) return rgba(0, 0, 0, 0);
  // Row-major offset: pixel (3, 2) of a 10-wide image starts at byte (2 * 10 + 3) * 4 = 92.
  const uint8_t* p = pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * bytes_per_pixel;
  return rgba(p[2], p[1], p[0], p[3]);
}

// No bounds check: every caller has clipped x and y first.
void pixel_bitmap::put(int x, int y, rgba c) {
  uint8_t* p = at(x, y);
  p[0] = c.blue;
  p[1] = c.green;
  p[2] = c.red;
  p[3] = c.alpha;
}

void pixel_bitmap::plot(int x, int y, rgba c) {
  if (inside(x, y)) put(x, y, c);
}

// Channels outside 0..255 wrap through the rgba constructor's uint8_t casts, so 300 becomes 44.
void pixel_bitmap::plot_rgb(int x, int y, int red, int green, int blue, int alpha) {
  plot(x, y, rgba(red, green, blue, alpha));
}

void pixel_bitmap::fill(rgba c) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) put(x, y, c);
}

void pixel_bitmap::fill_rect(int x1, int y1, int x2, int y2, rgba c) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Clamping after ordering the corners means a rectangle wholly off the image ends with x1 > x2
  // or y1 > y2, and the loops do nothing.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) put(x, y, c);
}

void pixel_bitmap::fill_disc(int cx, int cy, int radius, rgba c) {
  // A negative radius acts as 0, which still plots the centre pixel when it lies inside.
  const int64_t r = std::max(radius, 0);
  // r * (r + 1) rather than r * r: small discs come out rounder.
  const int64_t reach = r * (r + 1);
  const int64_t top = std::max<int64_t>(cy - r, 0);
  const int64_t bottom = std::min<int64_t>(cy + r, int64_t(height_) - 1);
  for (int64_t y = top; y <= bottom; ++y) {
    const int64_t dy = y - cy;
    // Half-width of the row: with r = 2, reach is 6, so rows dy = 0, ±1, ±2 get half 2, 2, 1 and
    // are 5, 5 and 3 pixels wide.
    const int64_t half = int64_t(std::sqrt(double(std::max<int64_t>(0, reach - dy * dy))));
    const int64_t left = std::max<int64_t>(cx - half, 0);
    const int64_t right = std::min<int64_t>(cx + half, int64_t(width_) - 1);
    for (int64_t x = left; x <= right; ++x) put(int(x), int(y), c);
  }
}

// The shade of column (row) k, counted from 1 at the unclipped left (top)
// edge, is a + k * step in 8.8 fixed point with step = (b - a) * 256 / n and
// n the unclipped extent plus one. Computing it from k rather than from the
// first visible column keeps a half-hidden gradient the same colour where it
// shows as when it is wholly inside.
void pixel_bitmap::gradient_rect(int x1, int y1, int x2, int y2, rgba a, rgba b, bool along_x) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Example: columns 0..9 with red going from 0 to 255 give n = 11 and step 65280 / 11 = 5934, so
  // column k = 1 is 23 and k = 10 is 231.
  const int64_t n = along_x ? int64_t(x2) - x1 + 2 : int64_t(y2) - y1 + 2;
  const int64_t start = along_x ? x1 : y1;
  auto step = [n](int from, int to) { return (int64_t(to) - from) * 256 / n; };
  const int64_t step_r = step(a.red, b.red), step_g = step(a.green, b.green);
  const int64_t step_b = step(a.blue, b.blue), step_a = step(a.alpha, b.alpha);
  auto shade = [](int from, int64_t s, int64_t k) { return uint8_t(uint16_t(from * 256 + k * s) >> 8); };

  const int cx1 = std::max(x1, 0), cy1 = std::max(y1, 0);
  const int cx2 = std::min(x2, width_ - 1), cy2 = std::min(y2, height_ - 1);
  // Nothing is drawn when the rectangle lies wholly outside the image.
  if (cx1 > cx2 || cy1 > cy2) return;
  for (int y = cy1; y <= cy2; ++y) {
    for (int x = cx1; x <= cx2; ++x) {
      const int64_t k = (along_x ? x : y) - start + 1;
      put(x, y, rgba(shade(a.red, step_r, k), shade(a.green, step_g, k), shade(a.blue, step_b, k),
                     shade(a.alpha, step_a, k)));
    }
  }
}

void pixel_bitmap::gradient_rect_x(int x1, int y1, int x2, int y2, rgba a, rgba b) {
  gradient_rect(x1, y1, x2, y2, a, b, true);
}

void pixel_bitmap::gradient_rect_y(int x1, int y1, int x2, int y2, rgba a, rgba b) {
  gradient_rect(x1, y1, x2, y2, a, b, false);
}

void pixel_bitmap::draw_line(int x1, int y1, int x2, int y2, rgba c) {
  // A zero-length line is the single pixel, which also keeps the division-free loops below from
  // needing a special case.
  if (x1 == x2 && y1 == y2) {
    plot(x1, y1, c);
    return;
  }
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  // The axis with the larger change advances every pixel, and the error starting at half its
  // length moves the other axis midway. Example: (0, 0) to (4, 2) plots (0,0) (1,0) (2,1) (3,1)
  // (4,2). Equal changes take the second branch.
  if (dy < dx) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int y_step = y2 > y1 ? 1 : -1;
    int error = dx / 2;
    for (int x = x1, y = y1; x <= x2; ++x) {
      plot(x, y, c);
      error -= dy;
      if (error < 0) {
        y += y_step;
        error += dx;
      }
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int x_step = x2 > x1 ? 1 : -1;
    int error = dy / 2;
    for (int y = y1, x = x1; y <= y2; ++y) {
      plot(x, y, c);
      error -= dx;
      if (error < 0) {
        x += x_step;
        error += dy;
      }
    }
  }
}

// The end points are never swapped, so colour a stays at (x1, y1). Example: red from 0 to 255 over
// a major length of 4 gives count 5, step 13056, and pixels 0, 51, 102, 153, 204.
void pixel_bitmap::draw_gradient_line(int x1, int y1, int x2, int y2, rgba a, rgba b) {
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  const bool along_x = dy < dx;
  const int major = along_x ? dx : dy;
  const int minor = along_x ? dy : dx;
  const int sx = x2 < x1 ? -1 : 1;
  const int sy = y2 < y1 ? -1 : 1;
  const int count = major + 1;
  const int step_r = (int(b.red) - a.red) * 256 / count;
  const int step_g = (int(b.green) - a.green) * 256 / count;
  const int step_b = (int(b.blue) - a.blue) * 256 / count;
  int red = a.red * 256, green = a.green * 256, blue = a.blue * 256;
  // Starting at minus half the major length puts each minor step midway, as in draw_line.
  int error = -major / 2;
  int x = x1, y = y1;
  for (int i = 0; i < count; ++i) {
    plot(x, y, rgba(red >> 8, green >> 8, blue >> 8, 255));
    if (along_x) x += sx;
    else y += sy;
    red += step_r;
    green += step_g;
    blue += step_b;
    error += minor;
    if (error >= 0) {
      if (along_x) y += sy;
      else x += sx;
      error -= major;
    }
  }
}

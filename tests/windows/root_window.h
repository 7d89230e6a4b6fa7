// What the root window shows in a rectangle, read on the toolkit's own
// connection to the X server: the request follows everything the client
// drew so far. Where no window covers the root, these are the pixels that
// anything drawing on the desktop would have left.
#pragma once

#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

inline std::vector<uint32_t> root_pixels(int x, int y, int width, int height) {
  auto* display = static_cast<Display*>(wxGetDisplay());
  std::vector<uint32_t> out;
  if (!display) return out;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes,
                            ZPixmap);
  if (!image) return out;
  out.reserve(size_t(width) * size_t(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) out.push_back(uint32_t(XGetPixel(image, col, row)) & 0xFFFFFFu);
  XDestroyImage(image);
  return out;
}

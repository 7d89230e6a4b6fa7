/*
 * Copies a pixel_bitmap into a toolkit bitmap, reordering each pixel's bytes.
 */
#include "automap/kest_pixel_bitmap.h"

#include <wx/image.h>

wxBitmap to_wx_bitmap(const pixel_bitmap& image, bool keep_alpha) {
  if (image.empty()) return wxBitmap();
  const int w = image.width(), h = image.height();
  // false skips clearing the new image, since every pixel is written below.
  wxImage out(w, h, false);
  unsigned char* rgb_out = out.GetData();
  unsigned char* alpha_out = nullptr;
  if (keep_alpha) {
    out.SetAlpha();
    alpha_out = out.GetAlpha();
  }
  const uint8_t* in = image.data();
  const size_t count = size_t(w) * size_t(h);
  for (size_t i = 0; i < count; ++i, in += pixel_bitmap::bytes_per_pixel) {
    // Source bytes are blue, green, red, alpha: {10, 20, 30, 255} becomes red 30, green 20, blue
    // 10.
    rgb_out[3 * i] = in[2];
    rgb_out[3 * i + 1] = in[1];
    rgb_out[3 * i + 2] = in[0];
    if (alpha_out) alpha_out[i] = in[3];
  }
  return wxBitmap(out);
}

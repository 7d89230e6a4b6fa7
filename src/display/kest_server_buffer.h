// A panel's back buffer held by the display server. A frame is drawn there
// (text from the server's glyph cache) and copied to the window there, so
// what crosses to the server per frame is drawing commands, not the frame's
// pixels. Only where the window itself is drawn by the server (X11 through
// cairo); elsewhere `present` declines and the panel keeps its bitmap.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/region.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class server_buffer {
 public:
  server_buffer();
  ~server_buffer();
  server_buffer(const server_buffer&) = delete;
  server_buffer& operator=(const server_buffer&) = delete;

  // Draws a `width` x `height` frame with `draw` into the buffer and copies
  // `parts` (in target coordinates) of it to `target`, the buffer's top left
  // at (x, y). Returns false, having drawn nothing, when the target is not a
  // surface of the display server.
  bool present(wxDC& target, int width, int height, const std::function<void(wxDC&)>& draw, const wxRegion& parts,
               int x, int y);
  // The same straight onto a window (not inside a paint), at its top left;
  // `parts` is asked once the frame is drawn (a frame that changed only a
  // few lines copies only those).
  bool present(wxWindow& window, int width, int height, const std::function<void(wxDC&)>& draw,
               const std::function<wxRegion()>& parts);
  // The last frame, read back from the server; none before the first.
  std::optional<wxBitmap> read() const;
  // Forgets the buffer (the next frame makes a new one).
  void drop();
  bool holds_frame() const { return surface_ != nullptr; }
  // A frame of this size is kept (the next one is drawn over it).
  bool holds_frame(int width, int height) const;

 private:
  struct surface;
  bool present_on(struct _cairo* target, int width, int height, const std::function<void(wxDC&)>& draw,
                  const std::function<wxRegion()>& parts, int x, int y);
  std::unique_ptr<surface> surface_;
};

// An image held by the display server: sent over once, then every paint
// copies it there. The program keeps no pixels of its own for it (a
// window-sized image would cost megabytes per copy), and an expose sends no
// pixels. Only where the paint's target is a surface of the display server.
class server_image {
 public:
  server_image();
  ~server_image();
  server_image(const server_image&) = delete;
  server_image& operator=(const server_image&) = delete;

  // Sends `width` x `height` pixels, rows of `stride` bytes, each pixel the
  // bytes blue, green, red and one unused, for painting onto the target of
  // `dc` (a paint's DC). False, having kept nothing, where that target is
  // not the display server's.
  bool upload(wxDC& dc, const uint8_t* pixels, int width, int height, int stride);
  bool upload(struct _cairo* cr, const uint8_t* pixels, int width, int height, int stride);
  // Paints the image with its top left at the target's origin, within the
  // target's clip. False when there is no image.
  bool paint(wxDC& dc) const;
  bool paint(struct _cairo* cr) const;
  bool holds_image() const { return surface_ != nullptr; }
  void drop();

 private:
  struct surface;
  std::unique_ptr<surface> surface_;
};

// Moves the pixels of `area` of the surface `dc` draws on by `dy` rows
// within that surface (what moves out of the surface is lost; what it
// leaves keeps its old pixels). Done by the display server where the
// surface is one of its drawables at no transform; false, having done
// nothing, elsewhere.
bool copy_within(wxDC& dc, const wxRect& area, int dy);

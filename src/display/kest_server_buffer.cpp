/*
 * Keeps a panel's back buffer, and uploaded images, as cairo surfaces in the X server when built
 * with cairo support; otherwise every function returns false or nothing and callers use their own
 * bitmaps. server_buffer::present draws a frame through a wxGCDC into a surface made like the Xlib
 * target, then copies the requested region onto it; read brings those pixels back as a wxBitmap.
 * copy_within shifts rows of an Xlib target with XCopyArea. server_image uploads RGB24 pixels
 * once, by XPutImage when the visual matches and through cairo otherwise, and paint copies them
 * onto a DC.
 */
#include "display/kest_server_buffer.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

#ifdef VARNHOLM_CAIRO_TEXT
#include <cairo.h>
#include <dlfcn.h>
#ifdef VARNHOLM_XRENDER_TEXT
#include <cairo-xlib.h>
#endif

#include <cstdint>
#include <cstring>

#ifdef VARNHOLM_XLIB_UPLOAD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#endif

// Owns one cairo surface reference, released with it; width and height record the size it was made
// at.
struct server_buffer::surface {
  cairo_surface_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  ~surface() {
    if (pixels) cairo_surface_destroy(pixels);
  }
};

server_buffer::server_buffer() = default;
server_buffer::~server_buffer() = default;

void server_buffer::drop() { surface_.reset(); }

// True only for a surface of exactly this size: a 640x480 buffer holds no frame for a 640x481
// panel.
bool server_buffer::holds_frame(int width, int height) const {
  return surface_ && surface_->width == width && surface_->height == height;
}

namespace {
// GDK's own way to a cairo context on a window, found in the running
// process (the toolkit links GDK; its headers are not needed for one call).
// Making the toolkit's client DC instead would build a font for it on every
// frame.
using window_cairo_fn = cairo_t* (*)(GdkWindow*);
window_cairo_fn window_cairo() {
  // Looked up once; null when the process has no such symbol, and the window overload of present
  // then returns false.
  static const auto fn = reinterpret_cast<window_cairo_fn>(dlsym(RTLD_DEFAULT, "gdk_cairo_create"));
  return fn;
}
}  // namespace

bool server_buffer::present(wxDC& target, int width, int height, const std::function<void(wxDC&)>& draw,
                            const wxRegion& parts, int x, int y) {
  wxGraphicsContext* target_gc = target.GetGraphicsContext();
  // Only a DC backed by a graphics context yields a cairo_t; any other DC gets false and the
  // caller draws its own way.
  auto* cr = target_gc ? static_cast<cairo_t*>(target_gc->GetNativeContext()) : nullptr;
  // The fixed region is wrapped in a function so both overloads share present_on, which asks for
  // it only after drawing.
  return cr && present_on(cr, width, height, draw, [&parts] { return parts; }, x, y);
}

bool server_buffer::present(wxWindow& window, int width, int height, const std::function<void(wxDC&)>& draw,
                            const std::function<wxRegion()>& parts) {
  const window_cairo_fn make = window_cairo();
  GdkWindow* drawn = window.GTKGetDrawingWindow();
  if (!make || !drawn) return false;
  // This context belongs to the call and is destroyed after presenting, whether present_on
  // succeeded or not.
  cairo_t* cr = make(drawn);
  if (!cr) return false;
  const bool done = present_on(cr, width, height, draw, parts, 0, 0);
  cairo_destroy(cr);
  return done;
}

bool server_buffer::present_on(cairo_t* cr, int width, int height, const std::function<void(wxDC&)>& draw,
                               const std::function<wxRegion()>& parts, int x, int y) {
  cairo_surface_t* window = cairo_get_target(cr);
  // An image target (a memory bitmap, a compositor's shared buffer) gains
  // nothing from a buffer of its own kind.
  if (cairo_surface_get_type(window) != CAIRO_SURFACE_TYPE_XLIB) return false;
  // A size change discards the old surface, so present_on never draws into pixels made for other
  // dimensions.
  if (surface_ && (surface_->width != width || surface_->height != height)) surface_.reset();
  if (!surface_) {
    auto made = std::make_unique<surface>();
    // create_similar makes a surface of the target's kind, a server-side pixmap for an Xlib
    // target, with colour but no alpha.
    made->pixels = cairo_surface_create_similar(window, CAIRO_CONTENT_COLOR, width, height);
    // On failure the unique_ptr destroys the error surface, surface_ stays empty and draw is never
    // called.
    if (cairo_surface_status(made->pixels) != CAIRO_STATUS_SUCCESS) return false;
    made->width = width;
    made->height = height;
    surface_ = std::move(made);
  }

  cairo_t* buffer_cr = cairo_create(surface_->pixels);
  {
    // The toolkit's context takes its own reference and gives it back.
    wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(buffer_cr));
    draw(dc);
  }
  // Destroyed only after the inner scope has closed the wxGCDC, so the toolkit has already given
  // back its reference.
  cairo_destroy(buffer_cr);

  // Asked for after drawing, so the region can reflect what draw just recorded.
  const wxRegion shown = parts();
  // An empty region keeps the new frame in the buffer without copying it anywhere and still counts
  // as success.
  if (shown.IsEmpty()) return true;
  cairo_save(cr);
  cairo_new_path(cr);
  for (wxRegionIterator part(shown); part; ++part) {
    const wxRect r = part.GetRect();
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr);
  // SOURCE replaces the target's pixels inside the clip instead of blending with them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The buffer's origin lands at x,y of the target, the panel's place when the target is a larger
  // DC.
  cairo_set_source_surface(cr, surface_->pixels, x, y);
  cairo_paint(cr);
  // Restoring drops the clip and operator so the caller's context is as it was.
  cairo_restore(cr);
  return true;
}

// Moves the rows of area by dy pixels inside the DC's own Xlib drawable; false when that cannot be
// done, and the caller then redraws.
bool copy_within(wxDC& dc, const wxRect& area, int dy) {
#ifdef VARNHOLM_XRENDER_TEXT
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
  if (!cr) return false;
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  // Only an identity transform with no offset lets the DC's coordinates address the drawable
  // directly; any scale or translation gives false.
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 + ox != 0 || m.y0 + oy != 0) return false;
  // The rows that stay inside the surface.
  wxRect from = area;
  // Example: area 0,0,800,600 on an 800x600 surface with dy = -20 gives from = the whole surface
  // and to = 0,0,800,580, so rows 20..599 are copied to 0..579.
  from.Intersect(wxRect(0, 0, cairo_xlib_surface_get_width(target), cairo_xlib_surface_get_height(target)));
  wxRect to = from;
  to.Offset(0, dy);
  to.Intersect(from);
  // A shift of the whole height or more leaves nothing inside to copy; that counts as done.
  if (to.IsEmpty()) return true;
  Display* display = cairo_xlib_surface_get_display(target);
  const Drawable drawable = cairo_xlib_surface_get_drawable(target);
  // What cairo drew before reaches the server first.
  cairo_surface_flush(target);
  XGCValues values{};
  values.graphics_exposures = False;  // a copy inside a pixmap leaves nothing unexposed
  GC copying = XCreateGC(display, drawable, GCGraphicsExposures, &values);
  // The source rectangle is the destination shifted back by dy.
  XCopyArea(display, drawable, drawable, copying, to.x, to.y - dy, unsigned(to.width), unsigned(to.height), to.x, to.y);
  XFreeGC(display, copying);
  // Tells cairo the drawable changed outside it, so it keeps no stale idea of those pixels.
  cairo_surface_mark_dirty(target);
  return true;
#else
  (void)dc;
  (void)area;
  (void)dy;
  return false;
#endif
}

// Copies the server surface into a local RGB24 image surface, then byte by byte into a wxImage;
// std::nullopt when no surface is held.
std::optional<wxBitmap> server_buffer::read() const {
  if (!surface_) return std::nullopt;
  const int w = surface_->width;
  const int h = surface_->height;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(image);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface_->pixels, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  wxImage picture(w, h, false);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  unsigned char* out = picture.GetData();
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      std::uint32_t pixel;
      // Each RGB24 pixel is a native 32-bit word with red in bits 16-23 and the top byte unused;
      // 0x00FF8000 gives red 255, green 128, blue 0.
      std::memcpy(&pixel, data + row * stride + col * 4, 4);
      *out++ = static_cast<unsigned char>(pixel >> 16);
      *out++ = static_cast<unsigned char>(pixel >> 8);
      *out++ = static_cast<unsigned char>(pixel);
    }
  }
  cairo_surface_destroy(image);
  return wxBitmap(picture, 32);
}

// ---------------------------------------------------------------- server image

struct server_image::surface {
  cairo_surface_t* pixels = nullptr;
  ~surface() {
    if (pixels) cairo_surface_destroy(pixels);
  }
};

server_image::server_image() = default;
server_image::~server_image() = default;

void server_image::drop() { surface_.reset(); }

namespace {
cairo_t* native_context(wxDC& dc) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  return gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
}
}  // namespace

namespace {
// The pixels straight into the server's pixmap with a plain image request,
// where its pixel format is ours (24 bits in 32, red in the high byte, the
// low byte first). Cairo would send them through a shared-memory segment of
// at least the image's size, which it keeps mapped afterwards.
bool put_pixels(cairo_surface_t* target, const uint8_t* pixels, int width, int height, int stride) {
#ifdef VARNHOLM_XLIB_UPLOAD
  // Only a 24-bit Xlib pixmap qualifies; anything else returns false and upload falls back to
  // cairo.
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB || cairo_xlib_surface_get_depth(target) != 24)
    return false;
  Display* display = cairo_xlib_surface_get_display(target);
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  // The byte order and channel masks must match cairo's RGB24 layout so the caller's rows can be
  // sent unchanged.
  if (ImageByteOrder(display) != LSBFirst || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF)
    return false;
  // The XImage wraps the caller's memory without copying it, using the caller's stride as its
  // bytes per line.
  XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(const_cast<uint8_t*>(pixels)),
                               unsigned(width), unsigned(height), 32, stride);
  if (!image) return false;
  // A 24-bit image that does not use 32 bits a pixel would misread the rows.
  if (image->bits_per_pixel != 32) {
    image->data = nullptr;  // ours, not the image's to free
    XDestroyImage(image);
    return false;
  }
  const Drawable drawable = cairo_xlib_surface_get_drawable(target);
  // Cairo's pending drawing reaches the server before the raw put, and mark_dirty afterwards tells
  // cairo of the change.
  cairo_surface_flush(target);
  GC gc = XCreateGC(display, drawable, 0, nullptr);
  XPutImage(display, drawable, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
  XFreeGC(display, gc);
  image->data = nullptr;
  XDestroyImage(image);
  cairo_surface_mark_dirty(target);
  return true;
#else
  return false;
#endif
}
}  // namespace

bool server_image::upload(wxDC& dc, const uint8_t* pixels, int width, int height, int stride) {
  cairo_t* cr = native_context(dc);
  return cr && upload(cr, pixels, width, height, stride);
}

bool server_image::upload(cairo_t* cr, const uint8_t* pixels, int width, int height, int stride) {
  // Any earlier image is dropped first, so a failed upload leaves nothing to paint and paint
  // returns false.
  surface_.reset();
  cairo_surface_t* target = cairo_get_target(cr);
  // The stride must be cairo's own for RGB24 at this width: width 100 needs 400 bytes a row.
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB || width <= 0 || height <= 0 ||
      stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width))
    return false;
  auto made = std::make_unique<surface>();
  made->pixels = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR, width, height);
  if (cairo_surface_status(made->pixels) != CAIRO_STATUS_SUCCESS) return false;
  // The direct X request is tried first; the cairo copy below runs only when it returns false.
  if (put_pixels(made->pixels, pixels, width, height, stride)) {
    surface_ = std::move(made);
    return true;
  }
  // Cairo reads the pixels where they are (its RGB24 is our byte order);
  // the image surface is only a view of them for the one transfer.
  cairo_surface_t* source =
      cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixels), CAIRO_FORMAT_RGB24, width, height, stride);
  cairo_t* copy = cairo_create(made->pixels);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(copy, source, 0, 0);
  cairo_paint(copy);
  cairo_destroy(copy);
  // Flushed so the copied pixels are in the server before the source view, and with it the
  // caller's memory, is let go.
  cairo_surface_flush(made->pixels);
  cairo_surface_destroy(source);
  surface_ = std::move(made);
  return true;
}

bool server_image::paint(wxDC& dc) const {
  cairo_t* cr = surface_ ? native_context(dc) : nullptr;
  return cr && paint(cr);
}

// Replaces the target's pixels from its origin with the uploaded image; false when nothing was
// uploaded.
bool server_image::paint(cairo_t* cr) const {
  if (!surface_ || !cr) return false;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface_->pixels, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

#else

// Without cairo support every operation reports failure or nothing, so every caller takes its own
// bitmap path.
struct server_buffer::surface {};
server_buffer::server_buffer() = default;
server_buffer::~server_buffer() = default;
void server_buffer::drop() {}
bool server_buffer::present(wxDC&, int, int, const std::function<void(wxDC&)>&, const wxRegion&, int, int) {
  return false;
}
bool server_buffer::present(wxWindow&, int, int, const std::function<void(wxDC&)>&, const std::function<wxRegion()>&) {
  return false;
}
bool server_buffer::holds_frame(int, int) const { return false; }
bool copy_within(wxDC&, const wxRect&, int) { return false; }
std::optional<wxBitmap> server_buffer::read() const { return std::nullopt; }

struct server_image::surface {};
server_image::server_image() = default;
server_image::~server_image() = default;
void server_image::drop() {}
bool server_image::upload(wxDC&, const uint8_t*, int, int, int) { return false; }
bool server_image::upload(struct _cairo*, const uint8_t*, int, int, int) { return false; }
bool server_image::paint(wxDC&) const { return false; }
bool server_image::paint(struct _cairo*) const { return false; }

#endif

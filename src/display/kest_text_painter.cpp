#include "display/kest_text_painter.h"

#include <wx/graphics.h>

#include <string>
#include <unordered_map>
#include <vector>

#ifdef VARNHOLM_CAIRO_TEXT
#include <pango/pangocairo.h>
#endif
#ifdef VARNHOLM_XRENDER_TEXT
#include <X11/extensions/Xrender.h>
#include <cairo-xlib-xrender.h>
#include <cairo-xlib.h>

#include <cmath>
#endif

namespace {

wxColour to_wx(rgb c) { return wxColour(c.red(), c.green(), c.blue()); }

class toolkit_painter final : public text_painter {
 public:
  void begin(wxDC& dc, const wxFont& font) override { dc.SetFont(font); }
  void draw(wxDC& dc, const char* text, int length, int x, int y, rgb colour,
            const std::array<int, 256>&) override {
    dc.SetTextForeground(to_wx(colour));
    // Stored text is UTF-8; should a byte form no character, its run is
    // drawn as Latin-1 rather than not at all.
    wxString s = wxString::FromUTF8(text, size_t(length));
    if (s.empty() && length > 0) s = wxString::From8BitData(text, size_t(length));
    dc.DrawText(s, x, y);
  }
};

#ifdef VARNHOLM_CAIRO_TEXT

// The glyphs of one font for the bytes 0x20..0x7E, shaped once exactly as
// the toolkit shapes a run of text, and the baseline below the line top.
struct glyph_table {
  PangoFont* font = nullptr;  // the font every byte below was shaped with
  cairo_scaled_font_t* scaled = nullptr;  // the font's own, as it draws its glyphs
  std::array<PangoGlyph, 128> glyph{};
  std::array<bool, 128> usable{};
  std::array<bool, 128> blank{};  // leaves no ink (a space): only its advance counts
  std::array<int, 128> advance{};
  int baseline = 0;
  int line_height = 0;  // of a line of this font, as the toolkit measures it
#ifdef VARNHOLM_XRENDER_TEXT
  std::unique_ptr<struct server_glyphs> server;
  bool server_tried = false;
#endif
  ~glyph_table();
};

#ifdef VARNHOLM_XRENDER_TEXT
// The glyphs of a font held by the X server, each under its byte, so that
// all the runs of one colour in a frame go to the server as one request.
// Made only for a font whose every glyph keeps its ink inside its own cell
// (its advance wide, a line high): no two glyphs of the view then touch, so
// the order they are drawn in does not matter, and each is composited on
// its own exactly as cairo composites it.
struct server_glyphs {
  Display* display = nullptr;
  GlyphSet set = 0;
  std::array<int, 128> advance{};  // pixels; -1 where the byte has no glyph here
  std::unordered_map<uint32_t, Picture> fills;  // a solid source per colour
  ~server_glyphs() {
    for (const auto& f : fills) XRenderFreePicture(display, f.second);
    if (set) XRenderFreeGlyphSet(display, set);
  }
  Picture fill(rgb c) {
    auto found = fills.find(c.value);
    if (found != fills.end()) return found->second;
    if (fills.size() >= 256) {
      for (const auto& f : fills) XRenderFreePicture(display, f.second);
      fills.clear();
    }
    const XRenderColor colour{static_cast<unsigned short>(c.red() * 257), static_cast<unsigned short>(c.green() * 257),
                              static_cast<unsigned short>(c.blue() * 257), 0xFFFF};
    return fills[c.value] = XRenderCreateSolidFill(display, &colour);
  }
};
#endif

glyph_table::~glyph_table() {
  if (font) g_object_unref(font);
}

class cairo_painter final : public text_painter {
 public:
  void begin(wxDC& dc, const wxFont& font) override {
    // The DC gets the font only if a run needs the toolkit: setting it
    // builds the toolkit's own font object, every paint.
    fallback_font_ = font;
    fallback_ready_ = false;
    cairo_ = nullptr;
    table_ = nullptr;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc) return;
    cairo_ = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cairo_) return;
    // The font's description is built only when the font changes: making
    // it formats the size, which every frame would pay for.
    if (!(font == font_)) {
      font_ = font;
      const std::string key = font.GetNativeFontInfoDesc().utf8_string();
      auto found = tables_.find(key);
      if (found == tables_.end()) found = tables_.emplace(key, build(font)).first;
      font_table_ = found->second.get();
    }
    table_ = font_table_->font ? font_table_ : nullptr;
    if (table_) {
      // Every run of the paint is drawn in this font; end() puts back what
      // the context had.
      cairo_save(cairo_);
      cairo_set_scaled_font(cairo_, table_->scaled);
#ifdef VARNHOLM_XRENDER_TEXT
      begin_batches();
#endif
    }
  }

  void end(wxDC&) override {
#ifdef VARNHOLM_XRENDER_TEXT
    send_batches();
#endif
    if (table_) cairo_restore(cairo_);
    table_ = nullptr;
    cairo_ = nullptr;
  }

  void draw(wxDC& dc, const char* text, int length, int x, int y, rgb colour,
            const std::array<int, 256>& widths) override {
    if (!table_ || !usable(text, length)) {
      if (!fallback_ready_) {
        fallback_.begin(dc, fallback_font_);
        fallback_ready_ = true;
      }
      fallback_.draw(dc, text, length, x, y, colour, widths);
      return;
    }
#ifdef VARNHOLM_XRENDER_TEXT
    if (server_ && batch(text, length, x, y, colour, widths)) {
      ++glyph_runs_;
      return;
    }
#endif
    // Glyphs at the advances the width table gives, as the font would place
    // them; blanks are passed over by their advance alone.
    glyphs_.resize(size_t(length));
    const double baseline = y + table_->baseline;
    double at = x;
    int count = 0;
    for (int i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (!table_->blank[c]) glyphs_[size_t(count++)] = {table_->glyph[c], at, baseline};
      at += widths[c];
    }
    cairo_set_source_rgb(cairo_, colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0);
    if (count > 0) cairo_show_glyphs(cairo_, glyphs_.data(), count);
    ++glyph_runs_;
  }

  long glyph_runs() const override { return glyph_runs_; }
  long batched_runs() const override { return batched_runs_; }

  bool ink_within(const char* text, int length, const std::array<int, 256>& widths,
                  int line_height) const override {
#ifdef VARNHOLM_XRENDER_TEXT
    // The glyphs the server holds were checked to keep their ink in their
    // cell when they were made; a run goes there when each byte has one at
    // the width table's advance.
    if (!server_ || !table_ || table_->line_height > line_height) return false;
    for (int i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 128 || server_->advance[c] < 0 || server_->advance[c] != widths[c]) return false;
    }
    return true;
#else
    return false;
#endif
  }

 private:
#ifdef VARNHOLM_XRENDER_TEXT
  struct colour_batch {
    rgb colour;
    std::vector<XGlyphElt8> runs;
    int pen_x = 0, pen_y = 0;  // where the last run left the pen
  };

  // Batching is used for a frame drawn on an X drawable with no transform
  // or scale but a whole-pixel offset, and no clip inside it.
  void begin_batches() {
    server_ = nullptr;
    cairo_surface_t* target = cairo_get_target(cairo_);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) return;
    XRenderPictFormat* format = cairo_xlib_surface_get_xrender_format(target);
    if (!format) return;
    cairo_matrix_t m;
    cairo_get_matrix(cairo_, &m);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (sx != 1 || sy != 1) return;  // a scaled display: cairo places the glyphs
    const double tx = m.x0 + ox, ty = m.y0 + oy;
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || tx != std::floor(tx) || ty != std::floor(ty)) return;
    double x1, y1, x2, y2;
    cairo_clip_extents(cairo_, &x1, &y1, &x2, &y2);
    if (x1 + tx > 0 || y1 + ty > 0 || x2 + tx < cairo_xlib_surface_get_width(target) ||
        y2 + ty < cairo_xlib_surface_get_height(target))
      return;
    server_glyphs* glyphs = server_for(target);
    if (!glyphs) return;
    target_ = target;
    picture_ = XRenderCreatePicture(glyphs->display, cairo_xlib_surface_get_drawable(target), format, 0, nullptr);
    offset_x_ = int(tx);
    offset_y_ = int(ty);
    server_ = glyphs;
  }

  // Queues a run with the others of its colour; false when a byte has no
  // glyph in the server at the advance the width table gives.
  bool batch(const char* text, int length, int x, int y, rgb colour, const std::array<int, 256>& widths) {
    int advance = 0;
    for (int i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (server_->advance[c] != widths[c]) return false;
      advance += widths[c];
    }
    colour_batch* b = nullptr;
    for (size_t i = 0; i < batches_used_; ++i)
      if (batches_[i].colour == colour) b = &batches_[i];
    if (!b) {
      if (batches_used_ == batches_.size()) batches_.emplace_back();
      b = &batches_[batches_used_++];
      b->colour = colour;
      b->runs.clear();
      b->pen_x = b->pen_y = 0;
    }
    const int at_x = x + offset_x_, at_y = y + table_->baseline + offset_y_;
    b->runs.push_back({server_->set, text, length, at_x - b->pen_x, at_y - b->pen_y});
    b->pen_x = at_x + advance;
    b->pen_y = at_y;
    return true;
  }

  void send_batches() {
    if (!server_) return;
    // What cairo drew under the text (the background, a selection) reaches
    // the server first.
    cairo_surface_flush(target_);
    for (size_t i = 0; i < batches_used_; ++i) {
      colour_batch& b = batches_[i];
      XRenderCompositeText8(server_->display, PictOpOver, server_->fill(b.colour), picture_, nullptr, 0, 0, 0, 0,
                            b.runs.data(), int(b.runs.size()));
      batched_runs_ += long(b.runs.size());
    }
    batches_used_ = 0;
    XRenderFreePicture(server_->display, picture_);
    picture_ = 0;
    cairo_surface_mark_dirty(target_);
    target_ = nullptr;
    server_ = nullptr;
  }

  // The font's glyphs in the server of `target`, uploaded on first use;
  // none when some glyph's ink leaves its cell.
  server_glyphs* server_for(cairo_surface_t* target) {
    glyph_table& t = *table_;
    Display* display = cairo_xlib_surface_get_display(target);
    if (t.server && t.server->display == display) return t.server.get();
    if (t.server_tried && !t.server) return nullptr;
    t.server_tried = true;
    t.server = upload(t, target, display);
    return t.server.get();
  }

  // Draws every glyph through cairo onto a scratch surface in the same
  // server, exactly as a frame draws it, reads the coverage back and hands
  // each glyph's inked part to the server as a glyph of its own.
  std::unique_ptr<server_glyphs> upload(const glyph_table& t, cairo_surface_t* target, Display* display) {
    XRenderPictFormat* a8 = XRenderFindStandardFormat(display, PictStandardA8);
    if (!a8 || t.line_height <= 0) return nullptr;
    int cell_w = 1;
    for (int c = 0x20; c < 0x7F; ++c)
      if (t.usable[size_t(c)]) cell_w = std::max(cell_w, t.advance[size_t(c)] / PANGO_SCALE);
    const int pad = t.line_height;
    const int box_w = cell_w + 2 * pad, box_h = t.line_height + 2 * pad;
    constexpr int columns = 16, rows = 6;  // 0x20..0x7F
    cairo_surface_t* scratch = cairo_surface_create_similar(target, CAIRO_CONTENT_ALPHA, columns * box_w, rows * box_h);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, columns * box_w, rows * box_h);
    std::vector<cairo_glyph_t> glyphs;
    for (int c = 0x20; c < 0x7F; ++c) {
      if (!t.usable[size_t(c)] || t.blank[size_t(c)]) continue;
      const int col = (c - 0x20) % columns, row = (c - 0x20) / columns;
      glyphs.push_back({t.glyph[size_t(c)], double(col * box_w + pad), double(row * box_h + pad + t.baseline)});
    }
    cairo_t* cr = cairo_create(scratch);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_scaled_font(cr, cairo_get_scaled_font(cairo_));
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_destroy(cr);
    cr = cairo_create(image);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scratch, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);

    auto made = std::make_unique<server_glyphs>();
    made->display = display;
    made->advance.fill(-1);
    std::vector<Glyph> ids;
    std::vector<XGlyphInfo> infos;
    std::string pixels;
    bool inside = cairo_surface_status(scratch) == CAIRO_STATUS_SUCCESS;
    for (int c = 0x20; c < 0x7F && inside; ++c) {
      if (!t.usable[size_t(c)] || t.advance[size_t(c)] % PANGO_SCALE != 0) continue;
      const int advance = t.advance[size_t(c)] / PANGO_SCALE;
      const int col = (c - 0x20) % columns, row = (c - 0x20) / columns;
      const int x0 = col * box_w, y0 = row * box_h;
      // The inked part of the glyph's box.
      int left = box_w, right = -1, top = box_h, bottom = -1;
      for (int y = 0; y < box_h; ++y)
        for (int x = 0; x < box_w; ++x)
          if (data[(y0 + y) * stride + x0 + x]) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
      XGlyphInfo info{};
      info.xOff = short(advance);
      if (right >= 0) {
        if (left < pad || right >= pad + advance || top < pad || bottom >= pad + t.line_height) inside = false;
        info.width = static_cast<unsigned short>(right - left + 1);
        info.height = static_cast<unsigned short>(bottom - top + 1);
        info.x = short(pad - left);
        info.y = short(pad + t.baseline - top);
        const int row_bytes = (info.width + 3) & ~3;
        for (int y = top; y <= bottom; ++y) {
          const auto* from = reinterpret_cast<const char*>(data + (y0 + y) * stride + x0 + left);
          pixels.append(from, info.width);
          pixels.append(size_t(row_bytes - info.width), '\0');
        }
      }
      ids.push_back(Glyph(c));
      infos.push_back(info);
      made->advance[size_t(c)] = advance;
    }
    cairo_surface_destroy(image);
    cairo_surface_destroy(scratch);
    if (!inside || ids.empty()) return nullptr;
    made->set = XRenderCreateGlyphSet(display, a8);
    XRenderAddGlyphs(display, made->set, ids.data(), infos.data(), int(ids.size()), pixels.data(), int(pixels.size()));
    return made;
  }

  server_glyphs* server_ = nullptr;  // while a frame's runs are being batched
  cairo_surface_t* target_ = nullptr;
  Picture picture_ = 0;
  int offset_x_ = 0, offset_y_ = 0;
  std::vector<colour_batch> batches_;
  size_t batches_used_ = 0;
#endif

  bool usable(const char* text, int length) const {
    for (int i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 128 || !table_->usable[c]) return false;
    }
    return true;
  }

  // Shapes each byte alone in a layout made the way the toolkit makes the
  // one it draws text with, on this paint's cairo context (so the same font
  // options and resolution apply).
  std::unique_ptr<glyph_table> build(const wxFont& font) {
    auto table = std::make_unique<glyph_table>();
    PangoFontDescription* description =
        pango_font_description_from_string(font.GetNativeFontInfoDesc().utf8_str());
    PangoLayout* layout = pango_cairo_create_layout(cairo_);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    for (int c = 0x20; c < 0x7F; ++c) {
      const char s[2] = {char(c), 0};
      pango_layout_set_text(layout, s, 1);
      if (c == 0x20) {
        table->baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        table->line_height = logical.height;
      }
      PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
      if (!line || !line->runs || line->runs->next) continue;
      auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
      if (run->glyphs->num_glyphs != 1) continue;
      const PangoGlyphInfo& g = run->glyphs->glyphs[0];
      if (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG || g.geometry.x_offset || g.geometry.y_offset) continue;
      PangoFont* used = run->item->analysis.font;
      if (!table->font) table->font = static_cast<PangoFont*>(g_object_ref(used));
      // A byte the font lacks comes from a fallback font: leave it to the
      // toolkit rather than mix fonts in one glyph string.
      if (used != table->font) continue;
      table->glyph[size_t(c)] = g.glyph;
      table->usable[size_t(c)] = true;
      table->advance[size_t(c)] = g.geometry.width;
    }
    if (table->font) table->scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(table->font));
    if (table->font &&
        (!table->scaled || cairo_scaled_font_status(table->scaled) != CAIRO_STATUS_SUCCESS ||
         !runs_keep_single_glyphs(layout, *table))) {
      g_object_unref(table->font);
      table->font = nullptr;
      table->scaled = nullptr;
    }
    if (table->font)
      for (int c = 0x20; c < 0x7F; ++c) {
        if (!table->usable[size_t(c)]) continue;
        const cairo_glyph_t g{table->glyph[size_t(c)], 0, 0};
        cairo_text_extents_t ink;
        cairo_scaled_font_glyph_extents(table->scaled, &g, 1, &ink);
        table->blank[size_t(c)] = ink.width == 0 && ink.height == 0;
      }
    g_object_unref(layout);
    return table;
  }

  // Glyph runs give the picture of shaped text only where shaping a run
  // changes nothing: each byte its own glyph at the sum of the advances
  // before it. Kerning (proportional fonts) or ligatures break that; such a
  // font is left to the toolkit.
  static bool runs_keep_single_glyphs(PangoLayout* layout, const glyph_table& table) {
    std::string probe;
    for (int c = 0x20; c < 0x7F; ++c) probe += char(c);
    probe += " Wo To AV Ty LT fi fl ffi -> => != == <= :: www .. -- <> Yo P. r, ";
    pango_layout_set_text(layout, probe.data(), int(probe.size()));
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || pango_layout_get_line_count(layout) != 1) return false;
    size_t at = 0;
    for (GSList* r = line->runs; r; r = r->next) {
      auto* run = static_cast<PangoGlyphItem*>(r->data);
      if (run->item->analysis.font != table.font) return false;
      for (int i = 0; i < run->glyphs->num_glyphs; ++i, ++at) {
        if (at >= probe.size()) return false;
        const auto c = static_cast<unsigned char>(probe[at]);
        const PangoGlyphInfo& g = run->glyphs->glyphs[i];
        if (!table.usable[c] || g.glyph != table.glyph[c] || g.geometry.width != table.advance[c] ||
            g.geometry.x_offset || g.geometry.y_offset)
          return false;
      }
    }
    return at == probe.size();
  }

  toolkit_painter fallback_;
  wxFont fallback_font_;
  bool fallback_ready_ = false;
  cairo_t* cairo_ = nullptr;
  glyph_table* table_ = nullptr;
  wxFont font_;
  glyph_table* font_table_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<glyph_table>> tables_;
  std::vector<cairo_glyph_t> glyphs_;
  long glyph_runs_ = 0;
  long batched_runs_ = 0;
};

#endif

}  // namespace

std::unique_ptr<text_painter> make_toolkit_painter() { return std::make_unique<toolkit_painter>(); }

std::unique_ptr<text_painter> make_glyph_painter() {
#ifdef VARNHOLM_CAIRO_TEXT
  return std::make_unique<cairo_painter>();
#else
  return make_toolkit_painter();
#endif
}

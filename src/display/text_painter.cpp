#include "display/text_painter.h"

#include <wx/graphics.h>

#include <string>
#include <unordered_map>
#include <vector>

#ifdef VARNHOLM_CAIRO_TEXT
#include <pango/pangocairo.h>
#endif

namespace {

wxColour to_wx(rgb c) { return wxColour(c.red(), c.green(), c.blue()); }

class toolkit_painter final : public text_painter {
 public:
  void begin(wxDC& dc, const wxFont& font) override { dc.SetFont(font); }
  void draw(wxDC& dc, const char* text, int length, int x, int y, rgb colour,
            const std::array<int, 256>&) override {
    dc.SetTextForeground(to_wx(colour));
    dc.DrawText(wxString::From8BitData(text, size_t(length)), x, y);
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
  ~glyph_table() {
    if (font) g_object_unref(font);
  }
};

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
    }
  }

  void end(wxDC&) override {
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

 private:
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
      if (c == 0x20) table->baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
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

// Draws runs of stored text (UTF-8; printable ASCII the fast case) at the x
// positions the text store's width table gives. On GTK the glyphs of each
// font are looked up once and every run goes to cairo as a glyph string,
// with no text layout built or shaped per run; elsewhere, or for a run with
// a character outside ASCII or one the font has no glyph for, the toolkit's
// DrawText does it.
#pragma once

#include <wx/dc.h>
#include <wx/font.h>

#include <array>
#include <memory>

#include "common/colour.h"

class text_painter {
 public:
  virtual ~text_painter() = default;
  // Before the runs of one paint: the font every run is drawn in.
  virtual void begin(wxDC& dc, const wxFont& font) = 0;
  // `length` bytes at (x, y), the top of the line, in `colour`; each byte
  // advances by its entry in `widths`.
  virtual void draw(wxDC& dc, const char* text, int length, int x, int y, rgb colour,
                    const std::array<int, 256>& widths) = 0;
  virtual void end(wxDC& dc) {}
  // Whether the run, drawn in this paint, leaves no ink outside its box:
  // from x to x plus its advance, `line_height` rows from the line top.
  // A run that may spill (into the lines around it) answers false.
  virtual bool ink_within(const char* text, int length, const std::array<int, 256>& widths,
                          int line_height) const {
    return false;
  }
  // Runs drawn from cached glyphs so far (the rest went to DrawText).
  virtual long glyph_runs() const { return 0; }
  // Of those, runs sent to the display server together with the others of
  // their colour in the frame.
  virtual long batched_runs() const { return 0; }
};

// The toolkit's DrawText, run by run.
std::unique_ptr<text_painter> make_toolkit_painter();
// Cached glyphs where the platform allows it, else the toolkit painter.
std::unique_ptr<text_painter> make_glyph_painter();

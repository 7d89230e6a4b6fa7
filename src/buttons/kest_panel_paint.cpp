/*
 * Draws button faces pixel by pixel with filled rectangles and paints the five bitmaps of a drawn
 * button. paint_button_images creates a 24-bit bitmap for each style, fills it with the style's
 * fill colour and bevel, adds an optional outline, and then hands the memory DC to the caller's
 * decorate callback for text. All the line helpers reduce to fill_rect, which ignores zero or
 * negative sizes.
 */
#include "buttons/kest_panel_paint.h"

#include <wx/dcmemory.h>

#include "display/kest_latin1.h"

#include <wx/graphics.h>

#include <algorithm>

void fill_rect(wxDC& dc, int x, int y, int w, int h, const wxColour& c) {
  if (w <= 0 || h <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(c));
  dc.DrawRectangle(x, y, w, h);
}

void hline(wxDC& dc, int x1, int x2, int y, const wxColour& c) {
  // Example: hline(dc, 5, 2, 0, c) fills x 2..4 on row 0. Equal ends draw nothing.
  fill_rect(dc, std::min(x1, x2), y, std::abs(x2 - x1), 1, c);
}

void vline(wxDC& dc, int x, int y1, int y2, const wxColour& c) {
  fill_rect(dc, x, std::min(y1, y2), 1, std::abs(y2 - y1), c);
}

void put_pixel(wxDC& dc, int x, int y, const wxColour& c) { fill_rect(dc, x, y, 1, 1, c); }

void draw_outline(wxDC& dc, const wxColour& c, int w, int h) {
  // The sides skip the corners, which are then set to black whatever c is. With w 20, the top row
  // covers x 1..18 and the corners sit at x 0 and 19.
  vline(dc, 0, 1, h - 1, c);
  hline(dc, 1, w - 1, 0, c);
  vline(dc, w - 1, 1, h - 1, c);
  hline(dc, 1, w - 1, h - 1, c);
  for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) put_pixel(dc, x, y, *wxBLACK);
}

void draw_bevel(wxDC& dc, int w, int h, rgb colour, bevel_mode mode) {
  if (mode == bevel_mode::none) return;
  const bevel_colours b = bevel_for(colour);
  // Raised puts light on the top and left strips and dark on the others; sunken swaps them.
  const wxColour first = to_wx(mode == bevel_mode::raised ? b.light : b.dark);
  const wxColour second = to_wx(mode == bevel_mode::raised ? b.dark : b.light);
  // Two pixels wide from (1, 1) along the left and top edges, and ending at
  // the right and bottom edges.
  fill_rect(dc, 1, 1, 2, h - 1, first);
  fill_rect(dc, 1, 1, w - 1, 2, first);
  // The second strips are drawn after the first, so where they overlap, at the top-right and
  // bottom-left, the second colour wins.
  fill_rect(dc, w - 2, 1, 2, h - 1, second);
  fill_rect(dc, 1, h - 2, w - 1, 2, second);
}

void fill_face(wxDC& dc, int w, int h, rgb colour, bevel_mode mode) {
  fill_rect(dc, 0, 0, w, h, to_wx(colour));
  draw_bevel(dc, w, h, colour, mode);
}

void crisp_drawing(wxDC& dc) {
  // Only a DC backed by a graphics context has a mode to set; any other DC is left as it is.
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

text_measure measure_with(wxDC& dc) {
  // The measurer keeps a reference to dc, so it must not be used after that DC is gone.
  return [&dc](std::string_view t) {
    const wxSize e = dc.GetTextExtent(latin1(t));
    return text_extent{e.x, e.y};
  };
}

std::array<wxBitmap, button_image_count> paint_button_images(
    int w, int h, const button_theme& theme, const std::array<button_image_style, button_image_count>& styles,
    const std::function<void(wxDC&, const button_image_style&)>& decorate) {
  std::array<wxBitmap, button_image_count> made;
  for (int i = 0; i < button_image_count; ++i) {
    const button_image_style& s = styles[size_t(i)];
    wxBitmap b(w, h, 24);
    {
      wxMemoryDC dc(b);
      crisp_drawing(dc);
      fill_face(dc, w, h, theme.slots[size_t(s.fill_slot)], s.bevel);
      if (s.outline_slot) draw_outline(dc, to_wx(theme.slots[size_t(*s.outline_slot)]), w, h);
      decorate(dc, s);
    }
    made[size_t(i)] = b;
  }
  return made;
}

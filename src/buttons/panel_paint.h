// Pixel-exact drawing on a device context for the drawn panels: filled
// rectangles stand in for lines, so no pen width or smoothing moves a pixel.
// Lines include their start and exclude their end, like the toolkit's own.
#pragma once

#include <wx/dc.h>

#include "buttons/button_face.h"
#include "common/colour.h"

inline wxColour to_wx(rgb c) { return wxColour(c.red(), c.green(), c.blue()); }

void fill_rect(wxDC& dc, int x, int y, int w, int h, const wxColour& c);
// (x1, y) .. (x2 - 1, y), either order.
void hline(wxDC& dc, int x1, int x2, int y, const wxColour& c);
void vline(wxDC& dc, int x, int y1, int y2, const wxColour& c);
void put_pixel(wxDC& dc, int x, int y, const wxColour& c);

// A one-pixel frame round a w x h area with black corner pixels.
void draw_outline(wxDC& dc, const wxColour& c, int w, int h);
// Two-pixel edges over a face: light top and left for a raised button,
// dark for a sunken one.
void draw_bevel(wxDC& dc, int w, int h, rgb colour, bevel_mode mode);
void fill_face(wxDC& dc, int w, int h, rgb colour, bevel_mode mode);
// Antialiasing off, for the panels whose pixels are specified.
void crisp_drawing(wxDC& dc);

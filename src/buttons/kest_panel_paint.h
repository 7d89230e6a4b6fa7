// Pixel-exact drawing on a device context for the drawn panels: filled
// rectangles stand in for lines, so no pen width or smoothing moves a pixel.
// Lines include their start and exclude their end, like the toolkit's own.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>

#include <array>
#include <functional>

#include "buttons/button_face.h"
#include "common/colour.h"
#include "config/themes.h"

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

// Text sizes as the layout rules take them, measured in the DC's font.
text_measure measure_with(wxDC& dc);

// The five images of a drawn button, each a w x h face painted from its
// style in the theme's colours; `decorate` then draws the label on it.
std::array<wxBitmap, button_image_count> paint_button_images(
    int w, int h, const button_theme& theme, const std::array<button_image_style, button_image_count>& styles,
    const std::function<void(wxDC&, const button_image_style&)>& decorate);

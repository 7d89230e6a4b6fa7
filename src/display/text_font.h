// The fixed-pitch font the text panels share; the font menu and the size
// keys change it, and the panels measure again.
#pragma once

#include <wx/font.h>

wxFont& shared_text_font();

// Takes the typeface, style, weight and size the player picked in the font
// chooser into `font`.
void adopt_font_choice(wxFont& font, const wxFont& chosen);

// The fixed-pitch font of the text panels. The main frame owns the one its
// panels share; the font menu and the size keys change it, and the panels
// measure again.
#pragma once

#include <wx/font.h>

#include <string>

// The font the client starts with when the player has chosen none.
wxFont default_text_font();

// Takes the font stored in a profile into `font`: its description when the
// system can read it (else the family stays), then its size.
void adopt_stored_font(wxFont& font, const std::string& description, int point_size);

// Takes the typeface, style, weight and size the player picked in the font
// chooser into `font`.
void adopt_font_choice(wxFont& font, const wxFont& chosen);

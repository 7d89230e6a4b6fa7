#include "display/kest_text_font.h"

wxFont default_text_font() { return wxFont(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false); }

void adopt_stored_font(wxFont& font, const std::string& description, int point_size) {
  wxFont stored;
  if (!description.empty() && stored.SetNativeFontInfo(wxString::FromUTF8(description))) font = stored;
  font.SetPointSize(point_size);
}

void adopt_font_choice(wxFont& font, const wxFont& chosen) {
  // On this toolkit a family is itself a face ("Monospace", "Sans"): set
  // after the face it would replace the one the player chose, so the face
  // goes last. A face the system cannot find leaves the family's.
  font.SetFamily(chosen.GetFamily());
  font.SetStyle(chosen.GetStyle());
  font.SetWeight(chosen.GetWeight());
  font.SetPointSize(chosen.GetPointSize());
  font.SetFaceName(chosen.GetFaceName());
}

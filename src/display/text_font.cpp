/*
 * One shared 10-point fixed-pitch font, built on first use.
 */
#include "display/text_font.h"

wxFont& shared_text_font() {
  static wxFont font(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
  return font;
}

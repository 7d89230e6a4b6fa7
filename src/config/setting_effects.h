// What the window must do again when one setting changes. The preferences
// store tells the main frame which key changed; the key's row in the
// settings table says what it touches, so every path of change (menus, the
// server's "config" tag, keys) applies it the same way.
#pragma once

#include <cstdint>

#include "config/profile.h"

enum class setting_effect {
  none,              // read where it is used; only the menu mark follows
  font,              // the text panels measure again (size, compact spacing)
  panels,            // the main window's scroll bar and link switch, every display's scrollback limit
  palette,           // future text uses another colour palette
  replace_panels,    // another layout: panels change parents
  button_theme,      // buttons repaint in the new colours
  background_theme,  // the frame's background is drawn again
  automap_shown,     // the map appears or goes
  automap_place,     // the map docks or floats
  automap_size,      // the map takes a new cell size
  layout,            // panels move or show
  session_log,       // the session log starts or takes the new format
  high_contrast,     // every panel in the high-contrast colours (or back), the text font larger
};

// From the field's row (config/settings_table.h); none for a field without one.
setting_effect effect_of(int32_t profile::*field);

// Every integer setting of a profile, one row each: its element name in the
// configuration file, its field, the values it accepts, what "Use Default
// Preferences" does to it, what a change touches on screen and the menu item
// that shows it. Loading and saving, validation, reset, the effect of a
// change and the menu's marks all read these rows. The rows, the profile's
// fields and the store's accessors all come from one list,
// config/settings_list.h, so a setting is added there and only there.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/profile.h"
#include "config/setting_effects.h"

// The values a loaded setting may hold; anything else is brought back.
enum class accepts : uint8_t {
  switch_bit,          // a switch keeps its lowest bit
  range_else_default,  // within [low, high], else the default
  range_else_zero,     // within [low, high], else 0
  range_clamped,       // moved to the nearer end of [low, high]
  anything,            // any number (the code that reads it falls back itself)
};

struct accepted_values {
  accepts rule;
  int32_t low = 0;
  int32_t high = 1;

  // The value a loaded `v` becomes.
  int32_t apply(int32_t v, int32_t default_value) const;
};

// What "Use Default Preferences" does to a setting.
enum class on_reset : uint8_t { back_to_default, kept };

// How the menu shows a setting.
enum class menu_kind : uint8_t {
  none,              // no menu item
  check,             // one check item, ticked when the setting is not 0
  radio,             // a submenu of radio items, one per value
  exclusive_checks,  // a submenu of check items kept exclusive by hand: a
                     // stored number no item carries then ticks none
};

// The runs of setting items in the menu bar; the frame places each run among
// its own items (separators, dialogs, commands).
enum class menu_run : uint8_t {
  none,
  preferences_display,   // the layout, group display and status rows
  preferences_channels,  // the channel window
  preferences_buttons,   // the button bars
  preferences_commands,  // the input line and sending
  preferences_scrolling, // before "Scrollback Limit..."
  preferences_links,     // after it
  themes_colours,        // button and background colours and styles
  themes_text_colours,   // "Font Colors"
  themes_font,           // after "Change Font"
  maps_automap,          // the map window
  file_session_log,      // the File menu's session log choices
  preferences_speech,    // the "Speech" submenu
};

// One item of a submenu and the value it stands for.
struct menu_choice {
  int id;
  std::string_view label;
  int32_t value;
};

struct setting_menu {
  menu_kind kind = menu_kind::none;
  menu_run run = menu_run::none;
  int order = 0;           // place within the run
  std::string_view label;  // the check item's label or the submenu's title
  int id = 0;              // the check item
  std::vector<menu_choice> choices;  // the submenu's items, in menu order
};

struct setting_row {
  std::string_view key;  // the element name in the configuration file
  int32_t profile::*field;
  accepted_values accepted;
  on_reset reset;
  setting_effect effect;
  setting_menu menu;

  // The value a new profile starts with: the field's default in `profile`.
  int32_t default_value() const;
};

// Every row, in the order the configuration file writes them (after "name"
// and "font").
std::span<const setting_row> setting_rows();

// The row of a field; null for a field without one.
const setting_row* setting_row_for(int32_t profile::*field);
// The row whose menu item (or one of whose submenu items) has that id, and
// which item; null when no setting shows there.
const setting_row* setting_row_for_menu_id(int id, const menu_choice** choice = nullptr);

// The rows of one menu run, in menu order.
std::vector<const setting_row*> setting_rows_in(menu_run run);

// One player's settings (a profile), chosen by character name at login, and
// the popup window positions kept with it. Values are signed 32-bit integers
// (switches 0 and 1) or texts, as the configuration file stores them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct popup_record {
  std::string name;  // at most 99 characters
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const popup_record&) const = default;
};

// Fields in the order the configuration file writes them. Each integer
// field has its row in the settings table (config/settings_table.h), which
// says how it is stored, checked, reset, applied and shown in the menu.
struct profile {
  std::string name;
  std::string font;  // the toolkit's native font description; empty: the default font
  int32_t font_size = 10;
  int32_t keypad_walking = 1;
  int32_t url_hotlinking = 1;
  int32_t compact_mode = 0;
  int32_t local_echo = 1;
  int32_t cmd_separator = 1;
  int32_t cmd_pushthrough = 0;
  int32_t hint_button_enable = 1;
  int32_t direction_button_enable = 0;
  int32_t fkey_button_display = 0;
  int32_t button_tooltips = 0;  // stored and written back only
  int32_t status_bar = 1;
  int32_t sky_bar = 1;
  int32_t exp_display = 1;
  int32_t hpbar_enable = 1;
  int32_t hp_display = 0;  // stored and written back only
  int32_t enemy_hpbar_enable = 1;
  int32_t enemy_hp_display = 1;  // stored and written back only
  int32_t group_status_display = 1;  // 0 off, 1 vertical, 2 horizontal
  int32_t popup_display = 1;
  int32_t locking_scrollback_enable = 0;
  int32_t mw_scrollbar_enable = 1;
  int32_t current_layout = 2;  // 0 embedded, 1 left top, 2 left bottom
  int32_t current_theme = 0;
  int32_t current_background_theme = 70;
  int32_t font_colors_setting = 0;  // 0 default, 1 bright, 2 ZMud, 3 GMud
  int32_t theme_bg_setting = 3;     // 0 none, 1 solid, 2 maze1, 3 maze2, 4 bubbles
  int32_t automap_docked = 1;
  int32_t automap_display = 1;
  int32_t automap_size = 11;
  int32_t input_height = 48;
  int32_t channel_window_enable = 0;
  int32_t channel_window_height = 25;  // percent of the text area
  int32_t channel_window_dupe = 1;
  int32_t colorflash_enable = 1;
  // Display lines each scrollback keeps (0: every line); the oldest go first.
  int32_t scrollback_lines = 20000;
  std::vector<popup_record> popups;

  // Brings loaded values into their accepted ranges (switches keep bit 0).
  void validate();
  // "Use Default Preferences": the layout, panel and behaviour switches go
  // back to their defaults; the name, the font and its size, the four colour
  // choices, the input height, the stored-only keys and the popup positions
  // stay.
  void reset_to_defaults();

  bool operator==(const profile&) const = default;
};

// Every integer setting by name, in file order, for code that needs one
// function per key (the store's getters and setters). The same names as the
// settings table's rows, in the same order; a test holds the two together.
#define VARNHOLM_PROFILE_INTEGER_KEYS(X)                                                                  \
  X(font_size) X(keypad_walking) X(url_hotlinking) X(compact_mode) X(local_echo) X(cmd_separator)           \
  X(cmd_pushthrough) X(hint_button_enable) X(direction_button_enable) X(fkey_button_display)                \
  X(button_tooltips) X(status_bar) X(sky_bar) X(exp_display) X(hpbar_enable) X(hp_display)                  \
  X(enemy_hpbar_enable) X(enemy_hp_display) X(group_status_display) X(popup_display)                        \
  X(locking_scrollback_enable) X(mw_scrollbar_enable) X(current_layout) X(current_theme)                    \
  X(current_background_theme) X(font_colors_setting) X(theme_bg_setting) X(automap_docked)                  \
  X(automap_display) X(automap_size) X(input_height) X(channel_window_enable) X(channel_window_height)       \
  X(channel_window_dupe) X(colorflash_enable) X(scrollback_lines)

// An integer setting: its element name in the configuration file and its
// field.
struct profile_integer_key {
  std::string_view key;
  int32_t profile::*field;
};

// Every integer setting, in file order (after "name" and "font"): the
// settings table's keys and fields.
std::span<const profile_integer_key> profile_integer_keys();

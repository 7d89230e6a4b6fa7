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

// Fields in the order the configuration file writes them. The integer
// settings, with their defaults, come from config/settings_list.h, where
// each also has its row of the settings table (config/settings_table.h):
// how it is stored, checked, reset, applied and shown in the menu.
struct profile {
  std::string name;
  std::string font;  // the toolkit's native font description; empty: the default font
#define VARNHOLM_SETTING(key, default_value, ...) int32_t key = default_value;
#include "config/settings_list.h"
#undef VARNHOLM_SETTING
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

// An integer setting: its element name in the configuration file and its
// field.
struct profile_integer_key {
  std::string_view key;
  int32_t profile::*field;
};

// Every integer setting, in file order (after "name" and "font"): the
// settings table's keys and fields.
std::span<const profile_integer_key> profile_integer_keys();

#include "config/settings_table.h"

#include <algorithm>
#include <limits>

#include "config/setting_menu_ids.h"
#include "config/themes.h"

namespace {

constexpr accepted_values on_off{accepts::switch_bit};
constexpr accepted_values any_number{accepts::anything};
constexpr accepted_values within(int32_t low, int32_t high) { return {accepts::range_else_default, low, high}; }
constexpr accepted_values within_else_zero(int32_t low, int32_t high) { return {accepts::range_else_zero, low, high}; }
constexpr accepted_values clamped(int32_t low, int32_t high) { return {accepts::range_clamped, low, high}; }

constexpr on_reset reset = on_reset::back_to_default;
constexpr on_reset kept = on_reset::kept;

using fx = setting_effect;

setting_menu no_menu() { return {}; }

setting_menu check(menu_run run, int order, int id, std::string_view label) {
  return {menu_kind::check, run, order, label, id, {}};
}

setting_menu submenu(menu_kind kind, menu_run run, int order, std::string_view title,
                     std::vector<menu_choice> choices) {
  return {kind, run, order, title, 0, std::move(choices)};
}

// The theme menus: one item per listed choice, ids counted from the first.
std::vector<menu_choice> numbered(std::span<const theme_choice> list, int first_id) {
  std::vector<menu_choice> out;
  for (const theme_choice& c : list) out.push_back({first_id + int(out.size()), c.label, c.value});
  return out;
}

// The "Font Colors" items by palette number; their ids do not follow the
// menu order.
int font_colour_item(int value) {
  switch (value) {
    case 1: return id_font_bright;
    case 2: return id_font_zmud;
    case 3: return id_font_gmud;
    default: return id_font_default;
  }
}

std::vector<menu_choice> font_colour_items() {
  std::vector<menu_choice> out;
  for (const theme_choice& c : font_colour_choices()) out.push_back({font_colour_item(c.value), c.label, c.value});
  return out;
}

std::vector<setting_row> make_rows() {
  using mr = menu_run;
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  // clang-format off
  return {
    {"font_size", &profile::font_size, within(2, 150), kept, fx::font, no_menu()},
    {"keypad_walking", &profile::keypad_walking, on_off, reset, fx::none,
     check(mr::preferences_commands, 4, id_keypad, "Move Using &Number Pad")},
    {"url_hotlinking", &profile::url_hotlinking, on_off, reset, fx::panels,
     check(mr::preferences_links, 1, id_url_linking, "Enable URL Linking")},
    {"compact_mode", &profile::compact_mode, on_off, reset, fx::font,
     check(mr::themes_font, 1, id_compact, "Compact Font")},
    {"local_echo", &profile::local_echo, on_off, reset, fx::none,
     check(mr::preferences_commands, 2, id_local_echo, "&Enable Local Echo")},
    {"cmd_separator", &profile::cmd_separator, on_off, reset, fx::none,
     check(mr::preferences_commands, 3, id_separator, "Command Separator")},
    {"cmd_pushthrough", &profile::cmd_pushthrough, on_off, reset, fx::none,
     check(mr::preferences_commands, 1, id_pushthrough, "Select &Last Command")},
    {"hint_button_enable", &profile::hint_button_enable, on_off, reset, fx::layout,
     check(mr::preferences_buttons, 4, id_hint_buttons, "&Hint Buttons")},
    {"direction_button_enable", &profile::direction_button_enable, on_off, reset, fx::layout,
     check(mr::preferences_buttons, 3, id_direction_buttons, "&Direction Buttons")},
    {"fkey_button_display", &profile::fkey_button_display, on_off, reset, fx::layout,
     check(mr::preferences_buttons, 2, id_fkey_buttons, "&Function Key Buttons")},
    // Stored and written back only.
    {"button_tooltips", &profile::button_tooltips, on_off, kept, fx::none, no_menu()},
    {"status_bar", &profile::status_bar, on_off, reset, fx::layout,
     check(mr::preferences_display, 3, id_status_bar, "&Status Bar")},
    {"sky_bar", &profile::sky_bar, on_off, reset, fx::layout,
     check(mr::preferences_display, 4, id_sky_bar, "S&ky Bar")},
    {"exp_display", &profile::exp_display, on_off, reset, fx::layout,
     check(mr::preferences_display, 7, id_exp_bar, "E&xp Bar")},
    {"hpbar_enable", &profile::hpbar_enable, on_off, reset, fx::layout,
     check(mr::preferences_display, 5, id_hp_bar, "HP Bar")},
    {"hp_display", &profile::hp_display, on_off, kept, fx::none, no_menu()},
    {"enemy_hpbar_enable", &profile::enemy_hpbar_enable, on_off, reset, fx::layout,
     check(mr::preferences_display, 6, id_enemy_bar, "Enemy HP Bar")},
    {"enemy_hp_display", &profile::enemy_hp_display, on_off, kept, fx::none, no_menu()},
    {"group_status_display", &profile::group_status_display, within_else_zero(0, 2), reset, fx::layout,
     submenu(menu_kind::radio, mr::preferences_display, 2, "Group Display",
             {{id_group_off, "Off", 0}, {id_group_vertical, "Vertical", 1}, {id_group_horizontal, "Horizontal", 2}})},
    {"popup_display", &profile::popup_display, on_off, reset, fx::layout,
     check(mr::preferences_buttons, 1, id_popup_buttons, "&Popup Buttons")},
    {"locking_scrollback_enable", &profile::locking_scrollback_enable, on_off, reset, fx::none,
     check(mr::preferences_scrolling, 2, id_locking, "Locking Scrollback")},
    {"mw_scrollbar_enable", &profile::mw_scrollbar_enable, on_off, reset, fx::panels,
     check(mr::preferences_scrolling, 1, id_main_scrollbar, "Main Scrollbar")},
    {"current_layout", &profile::current_layout, clamped(0, 2), reset, fx::replace_panels,
     submenu(menu_kind::radio, mr::preferences_display, 1, "Layout",
             {{id_layout_embedded, "Embedded", 0}, {id_layout_left_top, "Left Top", 1},
              {id_layout_left_bottom, "Left Bottom", 2}})},
    // The two colour choices take any number: the theme code falls back for
    // numbers it does not know, and no item is ticked then.
    {"current_theme", &profile::current_theme, any_number, kept, fx::button_theme,
     submenu(menu_kind::exclusive_checks, mr::themes_colours, 1, "Button Colors",
             numbered(colour_choices(), id_button_first))},
    {"current_background_theme", &profile::current_background_theme, any_number, kept, fx::background_theme,
     submenu(menu_kind::exclusive_checks, mr::themes_colours, 2, "Background Colors",
             numbered(colour_choices(), id_background_first))},
    {"font_colors_setting", &profile::font_colors_setting, within_else_zero(0, 3), kept, fx::palette,
     submenu(menu_kind::radio, mr::themes_text_colours, 1, "Font Colors", font_colour_items())},
    {"theme_bg_setting", &profile::theme_bg_setting, within(0, 4), kept, fx::background_theme,
     submenu(menu_kind::radio, mr::themes_colours, 3, "Background Styles",
             numbered(background_style_choices(), id_style_first))},
    {"automap_docked", &profile::automap_docked, on_off, reset, fx::automap_place,
     check(mr::maps_automap, 2, id_docked, "Docked Map")},
    {"automap_display", &profile::automap_display, on_off, reset, fx::automap_shown,
     check(mr::maps_automap, 1, id_automap, "&Automap")},
    {"automap_size", &profile::automap_size, within(1, 400), reset, fx::automap_size, no_menu()},
    {"input_height", &profile::input_height, within(24, 800), kept, fx::layout, no_menu()},
    {"channel_window_enable", &profile::channel_window_enable, on_off, reset, fx::layout,
     check(mr::preferences_channels, 1, id_channel_window, "Tabbed &Channel Window")},
    {"channel_window_height", &profile::channel_window_height, within(10, 80), reset, fx::layout, no_menu()},
    {"channel_window_dupe", &profile::channel_window_dupe, on_off, reset, fx::none,
     check(mr::preferences_channels, 2, id_channel_dupe, "D&uplicate Channel Sends in Main Window")},
    {"colorflash_enable", &profile::colorflash_enable, on_off, reset, fx::none,
     check(mr::preferences_display, 8, id_colour_flash, "Show &Color Flash Events")},
    // Its item asks for a number ("Scrollback Limit..."), so the frame has
    // it among its own.
    {"scrollback_lines", &profile::scrollback_lines, within(0, most), reset, fx::panels, no_menu()},
  };
  // clang-format on
}

}  // namespace

int32_t accepted_values::apply(int32_t v, int32_t default_value) const {
  switch (rule) {
    case accepts::switch_bit: return v & 1;
    case accepts::range_else_default: return v < low || v > high ? default_value : v;
    case accepts::range_else_zero: return v < low || v > high ? 0 : v;
    case accepts::range_clamped: return std::clamp(v, low, high);
    case accepts::anything: return v;
  }
  return v;
}

int32_t setting_row::default_value() const {
  static const profile defaults;
  return defaults.*field;
}

std::span<const setting_row> setting_rows() {
  static const std::vector<setting_row> rows = make_rows();
  return rows;
}

const setting_row* setting_row_for(int32_t profile::*field) {
  for (const setting_row& r : setting_rows())
    if (r.field == field) return &r;
  return nullptr;
}

const setting_row* setting_row_for_menu_id(int id, const menu_choice** choice) {
  if (choice) *choice = nullptr;
  for (const setting_row& r : setting_rows()) {
    if (r.menu.kind == menu_kind::check && r.menu.id == id) return &r;
    for (const menu_choice& c : r.menu.choices) {
      if (c.id != id) continue;
      if (choice) *choice = &c;
      return &r;
    }
  }
  return nullptr;
}

std::vector<const setting_row*> setting_rows_in(menu_run run) {
  std::vector<const setting_row*> out;
  for (const setting_row& r : setting_rows())
    if (r.menu.kind != menu_kind::none && r.menu.run == run) out.push_back(&r);
  std::stable_sort(out.begin(), out.end(),
                   [](const setting_row* a, const setting_row* b) { return a->menu.order < b->menu.order; });
  return out;
}

setting_effect effect_of(int32_t profile::*field) {
  const setting_row* r = setting_row_for(field);
  return r ? r->effect : setting_effect::none;
}

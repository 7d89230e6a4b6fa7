#include "config/profile.h"

#include <array>

namespace {

constexpr std::array<profile_integer_key, 35> integer_keys{{
    {"font_size", &profile::font_size},
    {"keypad_walking", &profile::keypad_walking},
    {"url_hotlinking", &profile::url_hotlinking},
    {"compact_mode", &profile::compact_mode},
    {"local_echo", &profile::local_echo},
    {"cmd_separator", &profile::cmd_separator},
    {"cmd_pushthrough", &profile::cmd_pushthrough},
    {"hint_button_enable", &profile::hint_button_enable},
    {"direction_button_enable", &profile::direction_button_enable},
    {"fkey_button_display", &profile::fkey_button_display},
    {"button_tooltips", &profile::button_tooltips},
    {"status_bar", &profile::status_bar},
    {"sky_bar", &profile::sky_bar},
    {"exp_display", &profile::exp_display},
    {"hpbar_enable", &profile::hpbar_enable},
    {"hp_display", &profile::hp_display},
    {"enemy_hpbar_enable", &profile::enemy_hpbar_enable},
    {"enemy_hp_display", &profile::enemy_hp_display},
    {"group_status_display", &profile::group_status_display},
    {"popup_display", &profile::popup_display},
    {"locking_scrollback_enable", &profile::locking_scrollback_enable},
    {"mw_scrollbar_enable", &profile::mw_scrollbar_enable},
    {"current_layout", &profile::current_layout},
    {"current_theme", &profile::current_theme},
    {"current_background_theme", &profile::current_background_theme},
    {"font_colors_setting", &profile::font_colors_setting},
    {"theme_bg_setting", &profile::theme_bg_setting},
    {"automap_docked", &profile::automap_docked},
    {"automap_display", &profile::automap_display},
    {"automap_size", &profile::automap_size},
    {"input_height", &profile::input_height},
    {"channel_window_enable", &profile::channel_window_enable},
    {"channel_window_height", &profile::channel_window_height},
    {"channel_window_dupe", &profile::channel_window_dupe},
    {"colorflash_enable", &profile::colorflash_enable},
}};

// Within [low, high], else the fallback.
void keep_within(int32_t& v, int32_t low, int32_t high, int32_t fallback) {
  if (v < low || v > high) v = fallback;
}

}  // namespace

std::span<const profile_integer_key> profile_integer_keys() { return integer_keys; }

void profile::validate() {
  const profile d;
  keep_within(font_size, 2, 150, d.font_size);
  keep_within(group_status_display, 0, 2, 0);
  if (current_layout < 0) current_layout = 0;
  if (current_layout > 2) current_layout = 2;
  keep_within(font_colors_setting, 0, 3, 0);
  keep_within(theme_bg_setting, 0, 4, d.theme_bg_setting);
  keep_within(automap_size, 1, 400, d.automap_size);
  keep_within(input_height, 24, 800, d.input_height);
  keep_within(channel_window_height, 10, 80, d.channel_window_height);

  // Switches keep their lowest bit.
  for (int32_t profile::*sw : {
           &profile::keypad_walking,       &profile::url_hotlinking,
           &profile::compact_mode,         &profile::local_echo,
           &profile::cmd_separator,        &profile::cmd_pushthrough,
           &profile::hint_button_enable,   &profile::direction_button_enable,
           &profile::fkey_button_display,  &profile::button_tooltips,
           &profile::status_bar,           &profile::sky_bar,
           &profile::exp_display,          &profile::hpbar_enable,
           &profile::hp_display,           &profile::enemy_hpbar_enable,
           &profile::enemy_hp_display,     &profile::popup_display,
           &profile::locking_scrollback_enable, &profile::mw_scrollbar_enable,
           &profile::automap_docked,       &profile::automap_display,
           &profile::channel_window_enable, &profile::channel_window_dupe,
           &profile::colorflash_enable,
       }) {
    this->*sw &= 1;
  }
  // The two colour choices take any value: the theme code falls back for
  // values it does not know.
}

void profile::reset_to_defaults() {
  const profile d;
  for (int32_t profile::*f : {
           &profile::current_layout,       &profile::hpbar_enable,
           &profile::enemy_hpbar_enable,   &profile::status_bar,
           &profile::sky_bar,              &profile::exp_display,
           &profile::group_status_display, &profile::popup_display,
           &profile::fkey_button_display,  &profile::direction_button_enable,
           &profile::hint_button_enable,   &profile::cmd_pushthrough,
           &profile::local_echo,           &profile::cmd_separator,
           &profile::keypad_walking,       &profile::mw_scrollbar_enable,
           &profile::locking_scrollback_enable, &profile::url_hotlinking,
           &profile::compact_mode,         &profile::automap_display,
           &profile::automap_docked,       &profile::automap_size,
           &profile::channel_window_enable, &profile::channel_window_height,
           &profile::channel_window_dupe,  &profile::colorflash_enable,
       }) {
    this->*f = d.*f;
  }
}

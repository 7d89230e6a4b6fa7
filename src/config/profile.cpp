#include "config/profile.h"

#include <array>

namespace {

// The key list is written once, in profile.h; the element names are the
// field names.
#define VARNHOLM_KEY_ROW(key) profile_integer_key{#key, &profile::key},
constexpr profile_integer_key integer_keys[] = {VARNHOLM_PROFILE_INTEGER_KEYS(VARNHOLM_KEY_ROW)};
#undef VARNHOLM_KEY_ROW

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
  if (scrollback_lines < 0) scrollback_lines = d.scrollback_lines;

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
           &profile::scrollback_lines,
       }) {
    this->*f = d.*f;
  }
}

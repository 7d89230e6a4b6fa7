/*
 * Maps a changed profile field to what the window must redo, by a linear search of a fixed table
 * keyed by member pointer. Several fields share an effect, and any field not listed gives none. No
 * row here yields session_log or high_contrast.
 */
#include "config/setting_effects.h"

setting_effect effect_of(int32_t profile::*field) {
  struct row {
    int32_t profile::*field;
    setting_effect effect;
  };
  static constexpr row rows[] = {
      {&profile::font_size, setting_effect::font},
      {&profile::compact_mode, setting_effect::font},
      {&profile::mw_scrollbar_enable, setting_effect::panels},
      {&profile::url_hotlinking, setting_effect::panels},
      {&profile::scrollback_lines, setting_effect::panels},
      {&profile::font_colors_setting, setting_effect::palette},
      {&profile::current_layout, setting_effect::replace_panels},
      {&profile::current_theme, setting_effect::button_theme},
      {&profile::current_background_theme, setting_effect::background_theme},
      {&profile::theme_bg_setting, setting_effect::background_theme},
      {&profile::automap_display, setting_effect::automap_shown},
      {&profile::automap_docked, setting_effect::automap_place},
      {&profile::automap_size, setting_effect::automap_size},
      {&profile::hint_button_enable, setting_effect::layout},
      {&profile::direction_button_enable, setting_effect::layout},
      {&profile::fkey_button_display, setting_effect::layout},
      {&profile::popup_display, setting_effect::layout},
      {&profile::status_bar, setting_effect::layout},
      {&profile::sky_bar, setting_effect::layout},
      {&profile::exp_display, setting_effect::layout},
      {&profile::hpbar_enable, setting_effect::layout},
      {&profile::enemy_hpbar_enable, setting_effect::layout},
      {&profile::group_status_display, setting_effect::layout},
      {&profile::channel_window_enable, setting_effect::layout},
      {&profile::channel_window_height, setting_effect::layout},
      {&profile::input_height, setting_effect::layout},
  };
  // Member pointers are compared for identity, and the first matching row wins.
  for (const row& r : rows)
    if (r.field == field) return r.effect;
  // Settings without a row, such as plain switches read where they are used, need only their menu
  // mark updated.
  return setting_effect::none;
}

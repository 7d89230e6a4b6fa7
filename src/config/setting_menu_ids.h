// The menu ids of the items that show a setting (a check mark or a choice),
// part of the menu bar's one block of ids from 12345 (app/menu_ids.h holds
// the rest). The settings table names them, so they live beside it.
#pragma once

enum setting_menu_id : int {
  id_layout_embedded = 12350,
  id_layout_left_top = 12351,
  id_layout_left_bottom = 12352,
  id_popup_buttons = 12353,
  id_hint_buttons = 12354,
  id_direction_buttons = 12355,
  id_fkey_buttons = 12356,
  id_status_bar = 12357,
  id_sky_bar = 12358,
  id_hp_bar = 12359,
  id_exp_bar = 12360,
  id_enemy_bar = 12361,
  id_group_off = 12362,
  id_group_horizontal = 12363,
  id_group_vertical = 12364,
  id_channel_window = 12365,
  id_channel_dupe = 12366,
  id_colour_flash = 12367,
  id_pushthrough = 12368,
  id_separator = 12369,
  id_local_echo = 12370,
  id_keypad = 12371,
  id_main_scrollbar = 12372,
  id_locking = 12373,
  id_url_linking = 12374,
  id_compact = 12375,
  id_background_first = 12378,  // .. 12386
  id_button_first = 12387,      // .. 12395
  id_style_first = 12396,       // .. 12400
  id_font_default = 12402,
  id_font_zmud = 12403,
  id_font_gmud = 12404,
  id_font_bright = 12405,
  id_automap = 12409,
  id_docked = 12410,
  // Worlds and reconnecting: 12550 to 12569.
  id_reconnect = 12550,
  id_connect_dialog_at_start = 12551,
  id_log_always = 12532,
  id_log_text = 12533,
  id_log_html = 12534,
  id_log_timestamps = 12535,
  id_charset_first = 12570,  // .. 12572: automatic, UTF-8, Latin-1
  id_split_scrollback = 12513,
  id_scripts_system = 12610,
  id_high_contrast = 12740,
  // Speech: 12650 to 12699 (12650 is the frame's "Screen Reader Mode").
  id_speech_window_names = 12651,
  id_speech_fights = 12652,
  id_speech_popups = 12653,
  id_speech_connection = 12654,
  id_speech_health_first = 12655,  // .. 12658: never, 10%, 25%, 50%
  id_speech_rate_first = 12660,    // .. 12664
  id_speech_pitch_first = 12665,   // .. 12667
  id_speech_volume_first = 12668,  // .. 12670
};

// The menu bar's command ids: one block from 12345, as the frame binds them
// and as tests name the items they click. The items that show a setting
// have theirs beside the settings table.
#pragma once

#include "config/setting_menu_ids.h"  // the items that show a setting

enum menu_id : int {
  id_connect = 12345,
  id_disconnect = 12346,
  id_save_log = 12347,
  id_exit = 12348,
  id_clear = 12349,
  id_sounds = 12376,
  id_defaults = 12377,
  id_default_theme = 12401,
  id_bigger_font = 12406,
  id_smaller_font = 12407,
  id_change_font = 12408,
  id_big_map = 12411,
  id_medium_map = 12412,
  id_small_map = 12413,
  id_grow_map = 12414,
  id_shrink_map = 12415,
  id_keyboard_help = 12416,
  id_basic_commands = 12417,
  id_more_commands = 12418,
  id_web_site = 12419,
  id_forums = 12420,
  id_help_search = 12422,
  id_maps = 12423,
  id_shops = 12424,
  id_spells = 12425,
  id_quests = 12426,
  id_rules = 12428,
  id_all_commands = 12429,
  id_socials = 12430,
  id_faq = 12431,
  id_changes = 12432,
  id_about = 12433,
  id_updates = 12434,
  id_not_connected = 12461,
  // Our own items, after every block above (the timers end at 12465).
  id_scrollback_limit = 12500,
  // Worlds and reconnecting (12550 to 12569; 12550 and 12551 are settings).
  id_stop_reconnecting = 12552,
  id_connect_dialog = 12553,
  id_log_session = 12530,
  id_log_folder = 12531,
  // Finding text in the main window.
  id_find = 12510,
  id_find_next = 12511,
  id_find_previous = 12512,
  // The channel window never keeps the keyboard, so Control+F cannot reach
  // its displays: this item opens the bar on the channel shown.
  id_find_channel = 12514,
  id_scripts_dialog = 12611,
  // The "&Buttons" menu: the hint buttons by number, the function keys, and
  // the line that stands in for hint buttons while there are none.
  id_hint_button_first = 12700,  // .. 12711
  id_fkey_button_first = 12712,  // .. 12719
  id_no_hint_buttons = 12720,
  id_direction_button_first = 12722,  // .. 12732
  // Speech (12650 to 12699; the rest are settings).
  id_screen_reader = 12650,
  id_speech_last = 12699,
};

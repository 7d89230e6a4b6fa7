// Every integer setting of a profile, one entry each and in the order the
// configuration file writes them (after "name" and "font"):
//
//   VARNHOLM_SETTING(name, default, accepted values, reset, effect, menu item)
//
// `name` is the profile's field, the element name in the file and the
// store's get_/set_ pair; `default` is the value a new profile starts with.
// The rest is the settings table's row (config/settings_table.h): the values
// a loaded setting may hold, what "Use Default Preferences" does to it, what
// a change touches on screen and the menu item that shows it. A menu item
// gives its id here; a new one takes a number of the menu bar's block no
// other item uses (app/menu_ids.h and config/setting_menu_ids.h hold them).
//
// This is the one place a setting is added. Each includer defines
// VARNHOLM_SETTING for what it makes of an entry, includes this file and
// undefines it, so the file has no include guard. The helpers named in the
// rows (within, on_off, check, fx, mr...) exist only in settings_table.cpp,
// the one includer that expands the row part.
#ifndef VARNHOLM_SETTING
#error "define VARNHOLM_SETTING(name, default, ...) before including config/settings_list.h"
#endif

// clang-format off
VARNHOLM_SETTING(font_size, 10, within(2, 150), kept, fx::font, no_menu())
VARNHOLM_SETTING(keypad_walking, 1, on_off, reset, fx::none,
                 check(mr::preferences_commands, 4, id_keypad, "Move Using &Number Pad"))
VARNHOLM_SETTING(url_hotlinking, 1, on_off, reset, fx::panels,
                 check(mr::preferences_links, 1, id_url_linking, "Enable URL Linking"))
VARNHOLM_SETTING(compact_mode, 0, on_off, reset, fx::font,
                 check(mr::themes_font, 1, id_compact, "Compact Font"))
VARNHOLM_SETTING(local_echo, 1, on_off, reset, fx::none,
                 check(mr::preferences_commands, 2, id_local_echo, "&Enable Local Echo"))
VARNHOLM_SETTING(cmd_separator, 1, on_off, reset, fx::none,
                 check(mr::preferences_commands, 3, id_separator, "Command Separator"))
VARNHOLM_SETTING(cmd_pushthrough, 0, on_off, reset, fx::none,
                 check(mr::preferences_commands, 1, id_pushthrough, "Select &Last Command"))
VARNHOLM_SETTING(hint_button_enable, 1, on_off, reset, fx::layout,
                 check(mr::preferences_buttons, 4, id_hint_buttons, "&Hint Buttons"))
VARNHOLM_SETTING(direction_button_enable, 0, on_off, reset, fx::layout,
                 check(mr::preferences_buttons, 3, id_direction_buttons, "&Direction Buttons"))
VARNHOLM_SETTING(fkey_button_display, 0, on_off, reset, fx::layout,
                 check(mr::preferences_buttons, 2, id_fkey_buttons, "&Function Key Buttons"))
// Stored and written back only.
VARNHOLM_SETTING(button_tooltips, 0, on_off, kept, fx::none, no_menu())
VARNHOLM_SETTING(status_bar, 1, on_off, reset, fx::layout,
                 check(mr::preferences_display, 3, id_status_bar, "&Status Bar"))
VARNHOLM_SETTING(sky_bar, 1, on_off, reset, fx::layout,
                 check(mr::preferences_display, 4, id_sky_bar, "S&ky Bar"))
VARNHOLM_SETTING(exp_display, 1, on_off, reset, fx::layout,
                 check(mr::preferences_display, 7, id_exp_bar, "E&xp Bar"))
VARNHOLM_SETTING(hpbar_enable, 1, on_off, reset, fx::layout,
                 check(mr::preferences_display, 5, id_hp_bar, "HP Bar"))
// Stored and written back only.
VARNHOLM_SETTING(hp_display, 0, on_off, kept, fx::none, no_menu())
VARNHOLM_SETTING(enemy_hpbar_enable, 1, on_off, reset, fx::layout,
                 check(mr::preferences_display, 6, id_enemy_bar, "Enemy HP Bar"))
// Stored and written back only.
VARNHOLM_SETTING(enemy_hp_display, 1, on_off, kept, fx::none, no_menu())
// 0 off, 1 vertical, 2 horizontal.
VARNHOLM_SETTING(group_status_display, 1, within_else_zero(0, 2), reset, fx::layout,
                 submenu(menu_kind::radio, mr::preferences_display, 2, "Group Display",
                         {{id_group_off, "Off", 0}, {id_group_vertical, "Vertical", 1},
                          {id_group_horizontal, "Horizontal", 2}}))
VARNHOLM_SETTING(popup_display, 1, on_off, reset, fx::layout,
                 check(mr::preferences_buttons, 1, id_popup_buttons, "&Popup Buttons"))
VARNHOLM_SETTING(locking_scrollback_enable, 0, on_off, reset, fx::none,
                 check(mr::preferences_scrolling, 2, id_locking, "Locking Scrollback"))
VARNHOLM_SETTING(mw_scrollbar_enable, 1, on_off, reset, fx::panels,
                 check(mr::preferences_scrolling, 1, id_main_scrollbar, "Main Scrollbar"))
// 0 embedded, 1 left top, 2 left bottom.
VARNHOLM_SETTING(current_layout, 2, clamped(0, 2), reset, fx::replace_panels,
                 submenu(menu_kind::radio, mr::preferences_display, 1, "Layout",
                         {{id_layout_embedded, "Embedded", 0}, {id_layout_left_top, "Left Top", 1},
                          {id_layout_left_bottom, "Left Bottom", 2}}))
// The two colour choices take any number: the theme code falls back for
// numbers it does not know, and no item is ticked then.
VARNHOLM_SETTING(current_theme, 0, any_number, kept, fx::button_theme,
                 submenu(menu_kind::exclusive_checks, mr::themes_colours, 1, "Button Colors",
                         numbered(colour_choices(), id_button_first)))
VARNHOLM_SETTING(current_background_theme, 70, any_number, kept, fx::background_theme,
                 submenu(menu_kind::exclusive_checks, mr::themes_colours, 2, "Background Colors",
                         numbered(colour_choices(), id_background_first)))
// 0 default, 1 bright, 2 ZMud, 3 GMud.
VARNHOLM_SETTING(font_colors_setting, 0, within_else_zero(0, 3), kept, fx::palette,
                 submenu(menu_kind::radio, mr::themes_text_colours, 1, "Font Colors", font_colour_items()))
// 0 none, 1 solid, 2 maze1, 3 maze2, 4 bubbles.
VARNHOLM_SETTING(theme_bg_setting, 3, within(0, 4), kept, fx::background_theme,
                 submenu(menu_kind::radio, mr::themes_colours, 3, "Background Styles",
                         numbered(background_style_choices(), id_style_first)))
VARNHOLM_SETTING(automap_docked, 1, on_off, reset, fx::automap_place,
                 check(mr::maps_automap, 2, id_docked, "Docked Map"))
VARNHOLM_SETTING(automap_display, 1, on_off, reset, fx::automap_shown,
                 check(mr::maps_automap, 1, id_automap, "&Automap"))
VARNHOLM_SETTING(automap_size, 11, within(1, 400), reset, fx::automap_size, no_menu())
VARNHOLM_SETTING(input_height, 48, within(24, 800), kept, fx::layout, no_menu())
VARNHOLM_SETTING(channel_window_enable, 0, on_off, reset, fx::layout,
                 check(mr::preferences_channels, 1, id_channel_window, "Tabbed &Channel Window"))
// Percent of the text area.
VARNHOLM_SETTING(channel_window_height, 25, within(10, 80), reset, fx::layout, no_menu())
VARNHOLM_SETTING(channel_window_dupe, 1, on_off, reset, fx::none,
                 check(mr::preferences_channels, 2, id_channel_dupe, "D&uplicate Channel Sends in Main Window"))
VARNHOLM_SETTING(colorflash_enable, 1, on_off, reset, fx::none,
                 check(mr::preferences_display, 8, id_colour_flash, "Show &Color Flash Events"))
// Display lines each scrollback keeps (0: every line); the oldest go first.
// Its item asks for a number ("Scrollback Limit..."), so the frame has it
// among its own.
VARNHOLM_SETTING(scrollback_lines, 20000, within(0, most), reset, fx::panels, no_menu())
// Try again, with growing pauses, when the connection drops without the
// player asking.
VARNHOLM_SETTING(reconnect, 1, on_off, reset, fx::none,
                 check(mr::preferences_links, 2, id_reconnect, "&Reconnect Automatically"))
// Start with the Connect dialog (worlds and characters) instead of
// connecting to the game server at once.
VARNHOLM_SETTING(connect_dialog_at_start, 0, on_off, reset, fx::none,
                 check(mr::preferences_links, 3, id_connect_dialog_at_start, "Connect Dialog at Start-up"))
// The session log: started with every session or not, plain text (0) or
// HTML (1), a time in front of each line or not. The player's own choice,
// so the default preferences leave them alone.
VARNHOLM_SETTING(log_always, 0, on_off, kept, fx::session_log,
                 check(mr::file_session_log, 1, id_log_always, "Log &Every Session"))
VARNHOLM_SETTING(log_format, 0, within(0, 1), kept, fx::session_log,
                 submenu(menu_kind::radio, mr::file_session_log, 2, "Log &Format",
                         {{id_log_text, "Plain &Text", 0}, {id_log_html, "&HTML", 1}}))
VARNHOLM_SETTING(log_timestamps, 0, on_off, kept, fx::session_log,
                 check(mr::file_session_log, 3, id_log_timestamps, "&Timestamps in Logs"))
// How server bytes above 0x7F are read on a server that is not a known
// world (0 automatic, 1 UTF-8, 2 Latin-1; text_charset's numbers), from the
// next connection on.
VARNHOLM_SETTING(server_charset, 0, within_else_zero(0, 2), kept, fx::none,
                 submenu(menu_kind::radio, mr::themes_font, 2, "Character Set", charset_items()))
// While the main window is scrolled back, its newest lines show in a pane
// below the history.
VARNHOLM_SETTING(split_scrollback, 1, on_off, reset, fx::panels,
                 check(mr::preferences_scrolling, 3, id_split_scrollback, "&Split Scrollback"))
// The character that stacks several commands on one typed line (";" is
// 59); 0, the default, keeps every line whole. Chosen in the scripts dialog.
VARNHOLM_SETTING(command_stacking, 0, within_else_zero(0, 126), reset, fx::none, no_menu())
// Scripts may use io, os and require (files, programs, the network).
VARNHOLM_SETTING(scripts_system_access, 0, on_off, reset, fx::none,
                 check(mr::preferences_commands, 5, id_scripts_system, "Let Scripts Reach the &System"))
// For low vision: black, white and yellow with strong borders on the
// buttons, bars and map, and a larger text font once it is chosen.
VARNHOLM_SETTING(high_contrast, 0, on_off, kept, fx::high_contrast,
                 check(mr::preferences_display, 9, id_high_contrast, "Hi&gh Contrast"))
// Speech (screen reader mode): the voice's rate, pitch and volume (-100 to
// 100, 0 the speech service's own) and which of the service's voices speaks
// (0 its own, n the n-th it lists). The player's own choices, so the
// default preferences leave them alone.
VARNHOLM_SETTING(speech_rate, 0, clamped(-100, 100), kept, fx::none,
                 submenu(menu_kind::exclusive_checks, mr::preferences_speech, 6, "Speech &Rate",
                         {{id_speech_rate_first, "&Slow", -50}, {id_speech_rate_first + 1, "&Normal", 0},
                          {id_speech_rate_first + 2, "&Fast", 30}, {id_speech_rate_first + 3, "F&aster", 60},
                          {id_speech_rate_first + 4, "Fas&test", 100}}))
VARNHOLM_SETTING(speech_pitch, 0, clamped(-100, 100), kept, fx::none,
                 submenu(menu_kind::exclusive_checks, mr::preferences_speech, 7, "Speech &Pitch",
                         {{id_speech_pitch_first, "&Low", -50}, {id_speech_pitch_first + 1, "&Normal", 0},
                          {id_speech_pitch_first + 2, "&High", 50}}))
VARNHOLM_SETTING(speech_volume, 0, clamped(-100, 100), kept, fx::none,
                 submenu(menu_kind::exclusive_checks, mr::preferences_speech, 8, "Speech &Volume",
                         {{id_speech_volume_first, "&Quiet", -50}, {id_speech_volume_first + 1, "&Normal", 0},
                          {id_speech_volume_first + 2, "&Loud", 100}}))
VARNHOLM_SETTING(speech_voice, 0, within_else_zero(0, most), kept, fx::none, no_menu())
// A channel's or popup window's line is spoken with the window's name first.
VARNHOLM_SETTING(speech_window_names, 1, on_off, kept, fx::none,
                 check(mr::preferences_speech, 1, id_speech_window_names, "Say &Window Names"))
// Said once as health falls below this percent of its most (0 never).
VARNHOLM_SETTING(speech_health_below, 0, within_else_zero(0, 100), kept, fx::none,
                 submenu(menu_kind::exclusive_checks, mr::preferences_speech, 2, "Warn When &Health Falls Below",
                         {{id_speech_health_first, "&Never", 0}, {id_speech_health_first + 1, "10%", 10},
                          {id_speech_health_first + 2, "25%", 25}, {id_speech_health_first + 3, "50%", 50}}))
VARNHOLM_SETTING(speech_fights, 0, on_off, kept, fx::none,
                 check(mr::preferences_speech, 3, id_speech_fights, "Say When a &Fight Starts and Ends"))
VARNHOLM_SETTING(speech_popups, 0, on_off, kept, fx::none,
                 check(mr::preferences_speech, 4, id_speech_popups, "Say When a &Popup Window Opens"))
VARNHOLM_SETTING(speech_connection, 0, on_off, kept, fx::none,
                 check(mr::preferences_speech, 5, id_speech_connection, "Say When the &Connection Drops and Returns"))
// clang-format on

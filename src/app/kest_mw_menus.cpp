// The menu bar, its commands, and the settings they change: each change is
// applied to the panels, the menu marks and the layout at once.
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstdio>

#include "app/kest_mw.h"
#include "config/kest_config_store.h"
#include "config/preferences.h"
#include "config/themes.h"
#include "display/kest_ansi_display.h"
#include "automap/kest_automap.h"
#include "input/kest_input_window.h"

namespace {

enum menu_id : int {
  id_connect = 12345,
  id_disconnect = 12346,
  id_save_log = 12347,
  id_exit = 12348,
  id_clear = 12349,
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
  id_sounds = 12376,
  id_defaults = 12377,
  id_background_first = 12378,  // .. 12386
  id_button_first = 12387,      // .. 12395
  id_style_first = 12396,       // .. 12400
  id_default_theme = 12401,
  id_font_default = 12402,
  id_font_zmud = 12403,
  id_font_gmud = 12404,
  id_font_bright = 12405,
  id_bigger_font = 12406,
  id_smaller_font = 12407,
  id_change_font = 12408,
  id_automap = 12409,
  id_docked = 12410,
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
};

// The colour schemes in menu order, by their stored numbers.
constexpr const char* colour_labels[] = {"Red", "Brown", "Yellow", "YGreen", "Green", "Cyan", "Blue", "Purple", "Grey"};
constexpr int colour_values[] = {2, 40, 0, 50, 60, 70, 1, 80, 90};
constexpr const char* style_labels[] = {"None", "Solid", "Maze1", "Maze2", "Bubbles"};

struct toggle {
  int id;
  int32_t profile::*field;
};
constexpr toggle toggles[] = {
    {id_status_bar, &profile::status_bar},
    {id_sky_bar, &profile::sky_bar},
    {id_hp_bar, &profile::hpbar_enable},
    {id_enemy_bar, &profile::enemy_hpbar_enable},
    {id_exp_bar, &profile::exp_display},
    {id_colour_flash, &profile::colorflash_enable},
    {id_channel_window, &profile::channel_window_enable},
    {id_channel_dupe, &profile::channel_window_dupe},
    {id_popup_buttons, &profile::popup_display},
    {id_fkey_buttons, &profile::fkey_button_display},
    {id_direction_buttons, &profile::direction_button_enable},
    {id_hint_buttons, &profile::hint_button_enable},
    {id_pushthrough, &profile::cmd_pushthrough},
    {id_local_echo, &profile::local_echo},
    {id_separator, &profile::cmd_separator},
    {id_keypad, &profile::keypad_walking},
    {id_main_scrollbar, &profile::mw_scrollbar_enable},
    {id_locking, &profile::locking_scrollback_enable},
    {id_url_linking, &profile::url_hotlinking},
    {id_compact, &profile::compact_mode},
    {id_automap, &profile::automap_display},
    {id_docked, &profile::automap_docked},
};

// Radio groups: item ids and the setting value each one stands for.
struct radio_item {
  int id;
  int32_t value;
};
struct radio_group {
  int32_t profile::*field;
  std::vector<radio_item> items;
};

const std::vector<radio_group>& radio_groups() {
  static const std::vector<radio_group> groups = [] {
    std::vector<radio_group> g;
    g.push_back({&profile::current_layout, {{id_layout_embedded, 0}, {id_layout_left_top, 1}, {id_layout_left_bottom, 2}}});
    g.push_back({&profile::group_status_display, {{id_group_off, 0}, {id_group_vertical, 1}, {id_group_horizontal, 2}}});
    radio_group buttons{&profile::current_theme, {}}, background{&profile::current_background_theme, {}};
    for (int i = 0; i < 9; ++i) {
      buttons.items.push_back({id_button_first + i, colour_values[i]});
      background.items.push_back({id_background_first + i, colour_values[i]});
    }
    g.push_back(buttons);
    g.push_back(background);
    radio_group styles{&profile::theme_bg_setting, {}};
    for (int i = 0; i < 5; ++i) styles.items.push_back({id_style_first + i, i});
    g.push_back(styles);
    g.push_back({&profile::font_colors_setting, {{id_font_default, 0}, {id_font_zmud, 2}, {id_font_gmud, 3}, {id_font_bright, 1}}});
    return g;
  }();
  return groups;
}

// Keys whose change moves or shows panels.
bool affects_layout(int32_t profile::*field) {
  for (auto f : {&profile::hint_button_enable, &profile::direction_button_enable, &profile::fkey_button_display,
                 &profile::popup_display, &profile::status_bar, &profile::sky_bar, &profile::exp_display,
                 &profile::hpbar_enable, &profile::enemy_hpbar_enable, &profile::group_status_display,
                 &profile::channel_window_enable})
    if (f == field) return true;
  return false;
}

kest_config_store& platform_store() {
  static kest_config_store store;
  return store;
}

}  // namespace

profile& kest_mw::settings() {
  profile* p = shared_preferences.current();
  return p ? *p : settings_;
}

void kest_mw::build_menus() {
  auto* file = new wxMenu;
  file->Append(id_connect, "&Connect");
  file->Append(id_disconnect, "&Disconnect");
  file->AppendSeparator();
  file->Append(id_save_log, "&Save Logfile");
  file->AppendSeparator();
  file->Append(id_clear, "C&lear Scrollback");
  file->AppendSeparator();
  file->Append(id_exit, "E&xit");

  auto* prefs = new wxMenu;
  auto* layout = new wxMenu;
  layout->AppendRadioItem(id_layout_embedded, "Embedded");
  layout->AppendRadioItem(id_layout_left_top, "Left Top");
  layout->AppendRadioItem(id_layout_left_bottom, "Left Bottom");
  prefs->AppendSubMenu(layout, "Layout");
  auto* group = new wxMenu;
  group->AppendRadioItem(id_group_off, "Off");
  group->AppendRadioItem(id_group_vertical, "Vertical");
  group->AppendRadioItem(id_group_horizontal, "Horizontal");
  prefs->AppendSubMenu(group, "Group Display");
  prefs->AppendCheckItem(id_status_bar, "&Status Bar");
  prefs->AppendCheckItem(id_sky_bar, "S&ky Bar");
  prefs->AppendCheckItem(id_hp_bar, "HP Bar");
  prefs->AppendCheckItem(id_enemy_bar, "Enemy HP Bar");
  prefs->AppendCheckItem(id_exp_bar, "E&xp Bar");
  prefs->AppendCheckItem(id_colour_flash, "Show &Color Flash Events");
  prefs->AppendSeparator();
  prefs->AppendCheckItem(id_channel_window, "Tabbed &Channel Window");
  prefs->AppendCheckItem(id_channel_dupe, "D&uplicate Channel Sends in Main Window");
  prefs->AppendSeparator();
  prefs->AppendCheckItem(id_popup_buttons, "&Popup Buttons");
  prefs->AppendCheckItem(id_fkey_buttons, "&Function Key Buttons");
  prefs->AppendCheckItem(id_direction_buttons, "&Direction Buttons");
  prefs->AppendCheckItem(id_hint_buttons, "&Hint Buttons");
  prefs->AppendSeparator();
  prefs->AppendCheckItem(id_pushthrough, "Select &Last Command");
  prefs->AppendCheckItem(id_local_echo, "&Enable Local Echo");
  prefs->AppendCheckItem(id_separator, "Command Separator");
  prefs->AppendCheckItem(id_keypad, "Move Using &Number Pad");
  prefs->AppendSeparator();
  prefs->AppendCheckItem(id_main_scrollbar, "Main Scrollbar");
  prefs->AppendCheckItem(id_locking, "Locking Scrollback");
  prefs->AppendCheckItem(id_url_linking, "Enable URL Linking");
  prefs->AppendSeparator();
  prefs->AppendCheckItem(id_sounds, "Enable Sounds");
  prefs->AppendSeparator();
  prefs->Append(id_defaults, "Use Default Preferences");

  auto* themes = new wxMenu;
  auto* buttons = new wxMenu;
  auto* background = new wxMenu;
  for (int i = 0; i < 9; ++i) {
    buttons->AppendRadioItem(id_button_first + i, colour_labels[i]);
    background->AppendRadioItem(id_background_first + i, colour_labels[i]);
  }
  themes->AppendSubMenu(buttons, "Button Colors");
  themes->AppendSubMenu(background, "Background Colors");
  auto* styles = new wxMenu;
  for (int i = 0; i < 5; ++i) styles->AppendRadioItem(id_style_first + i, style_labels[i]);
  themes->AppendSubMenu(styles, "Background Styles");
  themes->Append(id_default_theme, "Default Color/Background");
  themes->AppendSeparator();
  auto* fonts = new wxMenu;
  fonts->AppendRadioItem(id_font_default, "Default");
  fonts->AppendRadioItem(id_font_zmud, "ZMud Font Colors");
  fonts->AppendRadioItem(id_font_gmud, "GMud Font Colors");
  fonts->AppendRadioItem(id_font_bright, "Bright Font Colors");
  themes->AppendSubMenu(fonts, "Font Colors");
  themes->Append(id_bigger_font, "Bigger Font");
  themes->Append(id_smaller_font, "Smaller Font");
  themes->Append(id_change_font, "Change &Font");
  themes->AppendCheckItem(id_compact, "Compact Font");

  auto* windows = new wxMenu;
  windows->Append(id_not_connected, "Not Connected");
  windows->Enable(id_not_connected, false);

  auto* maps = new wxMenu;
  maps->Append(id_maps, "&Online Maps");
  maps->AppendSeparator();
  maps->AppendCheckItem(id_automap, "&Automap");
  maps->AppendCheckItem(id_docked, "Docked Map");
  maps->AppendSeparator();
  maps->Append(id_big_map, "Big Map");
  maps->Append(id_medium_map, "Medium Map");
  maps->Append(id_small_map, "Small Map");
  maps->AppendSeparator();
  maps->Append(id_grow_map, "Increase Map Size");
  maps->Append(id_shrink_map, "Decrease Map Size");

  auto* info = new wxMenu;
  info->Append(id_web_site, "Varnholm &Web Site");
  info->Append(id_forums, "Player &Forums");
  info->Append(id_help_search, "&Help Search");
  info->AppendSeparator();
  // The Maps menu's "&Online Maps" shares this id: both open the maps page.
  info->Append(id_maps, "&Maps");
  info->Append(id_quests, "&Quests");
  info->Append(id_spells, "S&pells and Skills");
  info->Append(id_shops, "&Shops and Stores");
  info->AppendSeparator();
  info->Append(id_rules, "Game &Rules");
  info->Append(id_all_commands, "All &Commands");
  info->Append(id_socials, "S&ocials");
  info->Append(id_faq, "F.A.&Q.");
  info->AppendSeparator();
  info->Append(id_changes, "Recent &Changes");

  auto* help = new wxMenu;
  help->Append(id_keyboard_help, "&Keyboard Shortcuts");
  help->Append(id_basic_commands, "&Basic Commands");
  help->Append(id_more_commands, "&More Commands");
  help->AppendSeparator();
  help->Append(id_updates, "&Check for Updates");
  help->AppendSeparator();
  help->Append(id_about, "&About");

  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(prefs, "&Preferences");
  bar->Append(themes, "&Themes");
  bar->Append(windows, "&Windows");
  bar->Append(maps, "&Maps");
  bar->Append(info, "Online &Info");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_connect, id_updates);
  update_menu_marks();
}

void kest_mw::update_menu_marks() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  const profile& s = settings();
  for (const toggle& t : toggles) bar->Check(t.id, s.*t.field != 0);
  bar->Check(id_sounds, shared_preferences.system_audio_enable != 0);
  for (const radio_group& g : radio_groups()) {
    for (const radio_item& item : g.items)
      if (item.value == s.*g.field) bar->Check(item.id, true);
  }
  update_map_size_items();
}

void kest_mw::update_map_size_items() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  const bool on = settings().automap_display != 0;
  for (int id : {id_big_map, id_medium_map, id_small_map, id_grow_map, id_shrink_map}) bar->Enable(id, on);
}

void kest_mw::set_setting(int32_t profile::*field, int32_t value) {
  profile& s = settings();
  if (s.*field == value) {
    update_menu_marks();
    return;
  }
  s.*field = value;
  update_menu_marks();
  if (field == &profile::compact_mode) {
    apply_font();
  } else if (field == &profile::mw_scrollbar_enable || field == &profile::url_hotlinking) {
    apply_settings();
  } else if (field == &profile::current_layout) {
    replace_panels();
  } else if (field == &profile::current_theme) {
    apply_theme(false);
  } else if (field == &profile::current_background_theme || field == &profile::theme_bg_setting) {
    apply_theme(true);
  } else if (affects_layout(field)) {
    layout_frame();
    Refresh();
  }
}

void kest_mw::set_system_audio_enable(int32_t value) {
  // The sound output arrives with the mixer; until then the switch is kept.
  shared_preferences.system_audio_enable = value ? 1 : 0;
  update_menu_marks();
}

void kest_mw::apply_settings() {
  const profile& s = settings();
  main_window->text->url_hotlinking = s.url_hotlinking != 0;
  main_window->scroll_bar_enabled = s.mw_scrollbar_enable != 0;
  main_window->show_scroll_bar(main_window->scroll_bar_enabled);
  select_palette(palette_id(s.font_colors_setting));
  select_themes(s.current_theme, s.current_background_theme);
  update_menu_marks();
}

void kest_mw::apply_font() {
  const bool compact = settings().compact_mode != 0;
  main_window->text->compact_mode = compact;
  main_window->set_display_font(shared_text_font());
  input->set_input_font(shared_text_font());
  if (preferences_loaded)
    shared_preferences.store_font(shared_text_font().GetNativeFontInfoDesc().ToStdString(),
                                  shared_text_font().GetPointSize());
  layout_frame();
  Refresh();
}

void kest_mw::apply_theme(bool force) {
  const profile& s = settings();
  select_themes(s.current_theme, s.current_background_theme);
  refresh_background(force);
  layout_frame();
  Refresh();
}

void kest_mw::replace_panels() {
  place_automap();
  layout_frame();
  Refresh();
}

void kest_mw::set_automap_shown(bool shown) {
  settings().automap_display = shown ? 1 : 0;
  update_menu_marks();
  apply_automap_visibility();
  layout_frame();
}

void kest_mw::flip_automap() { set_automap_shown(!settings().automap_display); }

void kest_mw::toggle_popup(int) {
  // Popup windows open and close here once the popup manager exists.
}

void kest_mw::flip_feature(int n) {
  switch (n) {
    case 1: flip_automap(); break;
    case 2: set_setting(&profile::group_status_display, settings().group_status_display ? 0 : 1); break;
    case 3: flip_setting(&profile::hpbar_enable); break;
    case 4: flip_setting(&profile::enemy_hpbar_enable); break;
    case 5: flip_setting(&profile::exp_display); break;
    case 7: flip_setting(&profile::fkey_button_display); break;
    case 8: flip_setting(&profile::popup_display); break;
    case 9: flip_setting(&profile::mw_scrollbar_enable); break;
    default: break;
  }
}

void kest_mw::change_font_size(int step) {
  wxFont& font = shared_text_font();
  const int size = font.GetPointSize();
  if (step < 0 && size <= 3) {
    font.SetPointSize(3);
    return;
  }
  font.SetPointSize(size + (step > 0 ? 1 : -1));
  main_window->follow();
  apply_font();
}

void kest_mw::change_map_size(int step) {
  if (step > 0) automap->model.grow_map();
  else automap->model.shrink_map();
  automap->apply_cell_size();
  settings().automap_size = automap->model.cell_size();
  layout_frame();
  Refresh();
}

void kest_mw::change_input_height(int step) {
  int32_t& h = settings().input_height;
  h = step > 0 ? h + 12 : std::max(24, h - 12);
  layout_frame();
  Refresh();
}

void kest_mw::change_channel_height(int step) {
  int32_t& h = settings().channel_window_height;
  if (step > 0) h = std::min(80, h + 5);
  else h = h >= 15 ? h - 5 : 10;
  layout_frame();
}

kest_ansi_display* kest_mw::channel_display() { return nullptr; }  // the channel window comes later

void kest_mw::choose_font() {
  wxFontData data;
  data.SetInitialFont(shared_text_font());
  wxFontDialog dialog(this, data);
  if (dialog.ShowModal() != wxID_OK) return;
  const wxFont chosen = dialog.GetFontData().GetChosenFont();
  wxFont& font = shared_text_font();
  font.SetFaceName(chosen.GetFaceName());
  font.SetFamily(chosen.GetFamily());
  font.SetStyle(chosen.GetStyle());
  font.SetWeight(chosen.GetWeight());
  font.SetPointSize(chosen.GetPointSize());
  apply_font();
}

void kest_mw::save_logfile() {
  wxFileDialog dialog(this, "Save Logfile", "", "", "Save as HTML|*.html|Save as Plain Text|*.txt",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_CANCEL) return;
  const std::string path = dialog.GetPath().ToStdString();
  const bool plain = dialog.GetFilterIndex() == 1;
  save_logfile_to(path, plain);
}

void kest_mw::save_logfile_to(const std::string& path, bool plain) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    print_main("\n\nError - unable to open file '");
    print_main(path);
    print_main("'.\nLogfile was not saved!\n\n");
  } else {
    if (plain) main_window->core.write_text_log(file);
    else main_window->core.write_html_log(file);
    // A log that did not reach the disk is reported as such, not as saved.
    const bool written = std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) {
      print_main(plain ? "\n\nPlain text log saved to file '" : "\n\nHTML log saved to file '");
      print_main(path);
      print_main("'.\n\n");
    } else {
      print_main("\n\nError - unable to write file '");
      print_main(path);
      print_main("'.\nLogfile was not saved!\n\n");
    }
  }
  main_window->refresh_display();
}

void kest_mw::on_menu(int id) {
  for (const toggle& t : toggles) {
    if (t.id != id) continue;
    if (id == id_automap) return flip_automap();
    if (id == id_docked) {
      if (!settings().automap_display) set_automap_shown(true);
      settings().automap_docked = settings().automap_docked ? 0 : 1;
      update_menu_marks();
      place_automap();
      layout_frame();
      Refresh();
      return;
    }
    return flip_setting(t.field);
  }
  for (const radio_group& g : radio_groups()) {
    for (const radio_item& item : g.items) {
      if (item.id != id) continue;
      set_setting(g.field, item.value);
      if (g.field == &profile::font_colors_setting) {
        select_palette(palette_id(item.value));
        begin_notice();
        print_main("\n");
        print_main("\n");
        print_main("Future text will now use ");
        print_main(palette_name(palette_id(item.value)));
        print_main(" ansi colors.\n");
        print_main("\n");
        main_window->refresh_display();
      }
      return;
    }
  }
  switch (id) {
    case id_connect:
      if (server_socket == -1) {
        process_command("connect", false);
      } else {
        begin_notice();
        print_main("\nYou are already connected to the server.\n");
      }
      main_window->refresh_display();
      break;
    case id_disconnect:
      if (server_socket == -1) {
        begin_notice();
        print_main("\nYou are not connected to the server.\n");
      } else if (logged_in) {
        disconnect_dialog->Show();
      } else {
        process_command("//disconnect", false);
      }
      main_window->refresh_display();
      break;
    case id_save_log: save_logfile(); break;
    case id_clear:
      main_window->clear_display();
      begin_notice();
      print_main("\n");
      print_main("\n");
      print_main("Scrollback cleared.\n");
      print_main("\n");
      main_window->refresh_display();
      break;
    case id_exit: request_exit_confirmed(); break;
    case id_sounds: set_system_audio_enable(shared_preferences.system_audio_enable ? 0 : 1); break;
    case id_defaults:
      if (shared_preferences.reset_to_defaults()) {
        apply_settings();
        replace_panels();
      } else {
        settings_.reset_to_defaults();
        apply_settings();
        replace_panels();
      }
      break;
    case id_default_theme:
      set_setting(&profile::current_theme, 0);
      set_setting(&profile::current_background_theme, 70);
      set_setting(&profile::theme_bg_setting, 3);
      break;
    case id_bigger_font: change_font_size(1); break;
    case id_smaller_font: change_font_size(-1); break;
    case id_change_font: choose_font(); break;
    case id_big_map:
    case id_medium_map:
    case id_small_map:
      automap->model.set_map_size(id == id_big_map ? 15 : id == id_medium_map ? 11 : 7);
      automap->apply_cell_size();
      settings().automap_size = automap->model.cell_size();
      layout_frame();
      Refresh();
      break;
    case id_grow_map: change_map_size(1); break;
    case id_shrink_map: change_map_size(-1); break;
    case id_keyboard_help: show_keyboard_help(); break;
    case id_basic_commands: show_basic_commands(); break;
    case id_more_commands: show_more_commands(); break;
    case id_updates: check_for_updates(); break;
    case id_about: show_about(); break;
    case id_web_site: open_web_page(web_page::web_site); break;
    case id_forums: open_web_page(web_page::forums); break;
    case id_help_search: open_web_page(web_page::help_search); break;
    case id_maps: open_web_page(web_page::maps); break;
    case id_quests: open_web_page(web_page::quests); break;
    case id_spells: open_web_page(web_page::spells); break;
    case id_shops: open_web_page(web_page::shops); break;
    case id_rules: open_web_page(web_page::rules); break;
    case id_all_commands: open_web_page(web_page::commands); break;
    case id_socials: open_web_page(web_page::socials); break;
    case id_faq: open_web_page(web_page::faq); break;
    case id_changes: open_web_page(web_page::changes); break;
    default: break;
  }
}

key_value_store& kest_mw::platform_key_value_store() { return platform_store(); }

// The menu bar, its commands, and the settings they change: each change is
// applied to the panels, the menu marks and the layout at once.
#include <wx/datetime.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/kest_mw.h"
#include "app/menu_ids.h"
#include "config/kest_config_store.h"
#include "config/preferences.h"
#include "config/setting_effects.h"
#include "config/settings_table.h"
#include "config/themes.h"
#include "display/kest_ansi_display.h"
#include "display/kest_find_bar.h"
#include "app/kest_area_map.h"
#include "app/kest_area_sound.h"
#include "app/kest_area_status.h"
#include "app/kest_area_windows.h"
#include "automap/kest_automap.h"
#include "input/input_keys.h"
#include "input/kest_input_window.h"

namespace {

// The smallest text font the high-contrast look keeps, in points.
constexpr int32_t high_contrast_font_size = 14;

// Appends the items of one run of settings, as their rows describe them.
void append_setting_items(wxMenu* menu, menu_run run) {
  // A check row becomes a single check item. A radio row becomes a submenu of radio items. Any
  // other kind becomes a submenu of check items whose marks update_menu_marks sets.
  for (const setting_row* row : setting_rows_in(run)) {
    const setting_menu& m = row->menu;
    const wxString label(m.label.data(), m.label.size());
    if (m.kind == menu_kind::check) {
      menu->AppendCheckItem(m.id, label);
      continue;
    }
    auto* sub = new wxMenu;
    for (const menu_choice& c : m.choices) {
      const wxString item(c.label.data(), c.label.size());
      if (m.kind == menu_kind::radio) sub->AppendRadioItem(c.id, item);
      else sub->AppendCheckItem(c.id, item);
    }
    menu->AppendSubMenu(sub, label);
  }
}

// A function-local static: it is built on first use, and every call shares the same store.
kest_config_store& platform_store() {
  static kest_config_store store;
  return store;
}

}  // namespace

const profile& kest_mw::settings() const { return prefs_.settings(); }

// Builds the bar, then binds menu ids to on_menu by ranges. An id that lies outside every bound
// range and is not bound on its own reaches no handler, so a new id must fall inside a range or
// get its own Bind.
void kest_mw::build_menus() {
  auto* file = new wxMenu;
  file->Append(id_connect, "&Connect");
  file->Append(id_connect_dialog, "Co&nnect...");
  file->Append(id_disconnect, "&Disconnect");
  file->Append(id_stop_reconnecting, "Stop &Reconnecting");
  // Starts disabled and stays so until something enables it.
  file->Enable(id_stop_reconnecting, false);
  file->AppendSeparator();
  file->Append(id_save_log, "&Save Logfile");
  file->AppendCheckItem(id_log_session, "&Log Session");
  auto* session_log_menu = new wxMenu;
  append_setting_items(session_log_menu, menu_run::file_session_log);
  session_log_menu->AppendSeparator();
  session_log_menu->Append(id_log_folder, "Choose Log F&older...");
  file->AppendSubMenu(session_log_menu, "Session Lo&g");
  file->AppendSeparator();
  file->Append(id_clear, "C&lear Scrollback");
  file->AppendSeparator();
  file->Append(id_exit, "E&xit");

  // F3 reaches these only where the input line leaves it alone (before
  // login, or with the keyboard in the find bar): while logged in it is a
  // function key the server knows.
  auto* edit = new wxMenu;
  edit->Append(id_find, "&Find...\tCtrl+F");
  edit->Append(id_find_next, "Find &Next\tF3");
  edit->Append(id_find_previous, "Find &Previous\tShift+F3");
  edit->Append(id_find_channel, "Find in &Channel Window");

  auto* prefs = new wxMenu;
  append_setting_items(prefs, menu_run::preferences_display);
  prefs->AppendSeparator();
  append_setting_items(prefs, menu_run::preferences_channels);
  prefs->AppendSeparator();
  append_setting_items(prefs, menu_run::preferences_buttons);
  prefs->AppendSeparator();
  append_setting_items(prefs, menu_run::preferences_commands);
  prefs->Append(id_scripts_dialog, "&Aliases and Triggers...");
  prefs->AppendSeparator();
  append_setting_items(prefs, menu_run::preferences_scrolling);
  prefs->Append(id_scrollback_limit, "Scrollback &Limit...");
  append_setting_items(prefs, menu_run::preferences_links);
  prefs->AppendSeparator();
  prefs->AppendCheckItem(id_sounds, "Enable Sounds");
  prefs->AppendSeparator();
  prefs->Append(id_defaults, "Use Default Preferences");
  prefs->AppendSeparator();
  prefs->AppendCheckItem(id_screen_reader, "Screen &Reader Mode");
  auto* speech = new wxMenu;
  append_setting_items(speech, menu_run::preferences_speech);
  prefs->AppendSubMenu(speech, "Spee&ch");

  auto* themes = new wxMenu;
  append_setting_items(themes, menu_run::themes_colours);
  themes->Append(id_default_theme, "Default Color/Background");
  themes->AppendSeparator();
  append_setting_items(themes, menu_run::themes_text_colours);
  themes->Append(id_bigger_font, "Bigger Font");
  themes->Append(id_smaller_font, "Smaller Font");
  themes->Append(id_change_font, "Change &Font");
  append_setting_items(themes, menu_run::themes_font);

  auto* windows = new wxMenu;
  windows->Append(id_not_connected, "Not Connected");
  windows->Enable(id_not_connected, false);

  // Filled from the hint and function-key buttons by the status area.
  auto* buttons = new wxMenu;

  auto* maps = new wxMenu;
  maps->Append(id_maps, "&Online Maps");
  maps->AppendSeparator();
  append_setting_items(maps, menu_run::maps_automap);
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
  bar->Append(edit, "&Edit");
  bar->Append(prefs, "&Preferences");
  bar->Append(themes, "&Themes");
  bar->Append(windows, "&Windows");
  bar->Append(buttons, "&Buttons");
  bar->Append(maps, "&Maps");
  bar->Append(info, "Online &Info");
  bar->Append(help, "&Help");
  // The Vote menu is added only when the sound area makes one.
  if (wxMenu* vote = sound_->make_vote_menu()) bar->Append(vote, "&Vote");
  SetMenuBar(bar);

  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_connect, id_updates);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_scrollback_limit);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_reconnect, id_connect_dialog);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_charset_first, id_charset_first + 2);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_scripts_system);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_log_session, id_log_timestamps);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_find, id_split_scrollback);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_find_channel);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_high_contrast);
  // The aliases dialog id goes to edit_scripts directly rather than through on_menu.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { edit_scripts(); }, id_scripts_dialog);
  // Called after SetMenuBar, so the Buttons menu already exists on the bar for the status area to
  // fill.
  status_->update_buttons_menu();
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); }, id_screen_reader, id_speech_last);
  // Marks are set last so the new bar shows the current profile at once.
  update_menu_marks();
}

// Does nothing until a menu bar exists.
void kest_mw::update_menu_marks() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  const profile& s = settings();
  for (const setting_row& row : setting_rows()) {
    const int32_t value = s.*row.field;
    // A check row is ticked for any nonzero value.
    if (row.menu.kind == menu_kind::check) bar->Check(row.menu.id, value != 0);
    for (const menu_choice& c : row.menu.choices) {
      const bool on = c.value == value;
      // A radio row ticks only the matching choice and leaves unticking the others to the toolkit.
      // An exclusive_checks row sets every choice itself: with value 2 and choices 0, 1 and 2, it
      // ticks 2 and unticks 0 and 1.
      if (on || row.menu.kind == menu_kind::exclusive_checks) bar->Check(c.id, on);
    }
  }
  bar->Check(id_sounds, prefs_.system_audio_enable != 0);
  // log_ and speech_ are tested first, so this also runs while they do not exist yet.
  bar->Check(id_log_session, log_ && log_->logging());
  bar->Check(id_screen_reader, speech_ && speech_->active());
  update_map_size_items();
}

void kest_mw::update_map_size_items() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  const bool on = settings().automap_display != 0;
  // The five size items are enabled only while the automap is displayed.
  for (int id : {id_big_map, id_medium_map, id_small_map, id_grow_map, id_shrink_map}) bar->Enable(id, on);
}

// Menu marks, scripting and speech are refreshed for every field; effect_of(field) then picks the
// extra work needed.
void kest_mw::apply_setting_change(int32_t profile::*field) {
  update_menu_marks();
  const profile& s = settings();
  scripting_->apply(s);
  speech_->apply(s);
  switch (effect_of(field)) {
    case setting_effect::none:
      break;
    case setting_effect::font:
      // Only a font_size change alters the point size; other font settings just apply the current
      // font again.
      if (field == &profile::font_size) {
        text_font_.SetPointSize(s.font_size);
        main_window_->follow();
      }
      apply_font();
      break;
    case setting_effect::panels:
    case setting_effect::palette:
      apply_settings();
      break;
    case setting_effect::replace_panels:
      replace_panels();
      break;
    case setting_effect::button_theme:
      apply_theme(false);
      break;
    case setting_effect::background_theme:
      apply_theme(true);
      break;
    case setting_effect::automap_shown:
      map_->apply_visibility();
      layout_frame();
      break;
    case setting_effect::automap_place:
      map_->place_automap();
      layout_frame();
      Refresh();
      break;
    case setting_effect::automap_size:
      map_->apply_size();
      layout_frame();
      Refresh();
      break;
    case setting_effect::layout:
      layout_frame();
      Refresh();
      break;
    case setting_effect::session_log:
      log_->settings_changed();
      break;
    case setting_effect::high_contrast:
      // Chosen for reading: the text grows to a size that reads easily,
      // and stays as the player then sets it, also when the look goes off.
      if (s.high_contrast != 0 && s.font_size < high_contrast_font_size)
        prefs_.set_font_size(high_contrast_font_size);
      apply_settings();
      apply_theme(true);
      break;
  }
}

void kest_mw::apply_settings() {
  const profile& s = settings();
  scripting_->apply(s);
  speech_->apply(s);
  main_window_->set_url_hotlinking(s.url_hotlinking != 0);
  select_high_contrast(s.high_contrast != 0);
  // High contrast overrides the chosen text palette; the scrollback limit goes to the main window
  // and the text windows alike.
  const display_options options{s.high_contrast != 0 ? palette_id::high_contrast : palette_id(s.font_colors_setting),
                                s.scrollback_lines};
  main_window_->set_options(options);
  windows_->set_display_options(options);
  main_window_->enable_scroll_bar(s.mw_scrollbar_enable != 0);
  main_window_->set_split_scrollback(s.split_scrollback != 0);
  select_themes(s.current_theme, s.current_background_theme);
  update_menu_marks();
}

void kest_mw::apply_font() {
  const bool compact = settings().compact_mode != 0;
  main_window_->set_compact_mode(compact);
  main_window_->set_display_font(text_font_);
  input_->set_input_font(text_font_);
  for (frame_area* area : areas_) area->font_changed();
  // The font is stored only after preferences are loaded, so applying it during startup does not
  // overwrite the saved choice.
  if (preferences_loaded_)
    prefs_.store_font(text_font_.GetNativeFontInfoDesc().ToStdString(),
                                  text_font_.GetPointSize());
  layout_frame();
  Refresh();
}

// force is passed to refresh_background, so a background theme change regenerates the image even
// when refresh would otherwise skip it.
void kest_mw::apply_theme(bool force) {
  const profile& s = settings();
  select_themes(s.current_theme, s.current_background_theme);
  refresh_background(force);
  for (frame_area* area : areas_) area->theme_changed();
  layout_frame();
  Refresh();
}

void kest_mw::replace_panels() {
  map_->place_automap();
  layout_frame();
  Refresh();
}

void kest_mw::flip_feature(int n) {
  // Feature 6 and any number outside 1 to 9 do nothing.
  switch (n) {
    case 1: map_->flip(); break;
    // Any group mode counts as on: the flip turns it off.
    case 2: prefs_.flip(&profile::group_status_display); break;
    case 3: prefs_.flip(&profile::hpbar_enable); break;
    case 4: prefs_.flip(&profile::enemy_hpbar_enable); break;
    case 5: prefs_.flip(&profile::exp_display); break;
    case 7: prefs_.flip(&profile::fkey_button_display); break;
    case 8: prefs_.flip(&profile::popup_display); break;
    case 9: prefs_.flip(&profile::mw_scrollbar_enable); break;
    default: break;
  }
}

void kest_mw::change_font_size(int step) {
  const int size = text_font_.GetPointSize();
  // At 3 points or less a shrink sets the font to 3 and returns without storing or re-laying out.
  // For example, size 3 with step -1 stays 3, while size 4 with step -1 goes to next_font_size.
  if (step < 0 && size <= 3) {
    // At the floor the step only pins the font at 3; nothing is measured
    // again.
    text_font_.SetPointSize(3);
    return;
  }
  prefs_.set_font_size(next_font_size(size, step));
}

void kest_mw::change_input_height(int step) {
  prefs_.set_input_height(next_input_height(settings().input_height, step));
}

void kest_mw::change_channel_height(int step) {
  prefs_.set_channel_window_height(next_channel_height(settings().channel_window_height, step));
}

void kest_mw::perform(const shortcut& action) {
  switch (action.action) {
    case frame_action::none: break;
    case frame_action::flip_automap: map_->flip(); break;
    case frame_action::toggle_popup: windows_->toggle_popup(action.argument); break;
    case frame_action::flip_feature: flip_feature(action.argument); break;
    case frame_action::font_size: change_font_size(action.argument); break;
    case frame_action::channel_height: change_channel_height(action.argument); break;
    case frame_action::input_height: change_input_height(action.argument); break;
    case frame_action::map_size: map_->change_size(action.argument); break;
    case frame_action::send_abort: session_->send_control_line('\x1a'); break;
    case frame_action::find: main_window_->open_find(); break;
    case frame_action::channel_tab: windows_->cycle_channel_tab(action.argument); break;
    case frame_action::close_popup: windows_->close_newest_popup(); break;
    case frame_action::channel_window: prefs_.flip(&profile::channel_window_enable); break;
  }
}

void kest_mw::choose_font() {
  wxFontData data;
  data.SetInitialFont(text_font_);
  wxFontDialog dialog(this, data);
  if (dialog.ShowModal() != wxID_OK) return;
  use_chosen_font(dialog.GetFontData().GetChosenFont());
}

void kest_mw::choose_scrollback_limit() {
  // Bounded so that no server can make the client hold text without end;
  // 0 keeps every line for a player who wants that.
  const long lines = wxGetNumberFromUser("How many lines each text window keeps (0 keeps every line):", "Lines:",
                                         "Scrollback Limit", settings().scrollback_lines, 0, 10000000, this);
  if (lines >= 0) prefs_.set_scrollback_lines(int32_t(lines));
}

void kest_mw::choose_log_folder() {
  wxDirDialog dialog(this, "Folder for session logs", wxString::FromUTF8(log_->folder()));
  if (dialog.ShowModal() != wxID_OK) return;
  log_->choose_folder(dialog.GetPath().utf8_string());
}

void kest_mw::use_chosen_font(const wxFont& chosen) {
  adopt_font_choice(text_font_, chosen);
  apply_font();
}

std::unique_ptr<wxFileDialog> kest_mw::make_log_dialog() {
  // The player's documents (the home folder where there is none), under
  // the character's name and the day.
  wxString folder = wxStandardPaths::Get().GetDocumentsDir();
  if (!wxDirExists(folder)) folder = wxGetHomeDir();
  // The name comes from current_name while logged in, otherwise from the current profile, and
  // "Varnholm" is used when both are empty.
  std::string name = is_logged_in() ? prefs_.current_name : std::string();
  if (name.empty() && prefs_.current()) name = prefs_.current()->name;
  if (name.empty()) name = "Varnholm";
  for (char& c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  const wxString day = wxDateTime::Now().Format("%Y-%m-%d");
  return std::make_unique<wxFileDialog>(this, "Save Logfile", folder,
                                        wxString::From8BitData(name.data(), name.size()) + "-" + day,
                                        "Save as HTML|*.html|Save as Plain Text|*.txt",
                                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

void kest_mw::save_logfile() {
  const std::unique_ptr<wxFileDialog> dialog = make_log_dialog();
  // Only wxID_CANCEL stops here; the filter index then picks HTML (0) or plain text (1).
  if (dialog->ShowModal() == wxID_CANCEL) return;
  save_chosen_log(dialog->GetPath().utf8_string(), dialog->GetFilterIndex());
}

void kest_mw::save_chosen_log(std::string path, int filter) {
  const bool plain = filter == 1;
  // A name typed without an extension gets the chosen type's. The chooser
  // asked about replacing the name as typed, so the completed one is asked
  // about here.
  const size_t slash = path.rfind('/');
  const std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  // Only the part after the last '/' is examined. "session" gets ".html" or ".txt", and so does
  // ".log", whose only dot is its first character, while "notes.txt" is kept as typed.
  if (base.rfind('.') == std::string_view::npos || base.rfind('.') == 0) {
    path += plain ? ".txt" : ".html";
    if (wxFileExists(wxString::FromUTF8(path)) &&
        wxMessageBox(wxString::FromUTF8(path) + " already exists.\nDo you want to replace it?", "Save Logfile",
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
      return;
  }
  save_logfile_to(path, plain);
}

void kest_mw::save_logfile_to(const std::string& path, bool plain) {
  // Opened in binary mode, so the log's bytes are written unchanged.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    session_->print_main("\n\nError - unable to open file '");
    session_->print_main(path);
    session_->print_main("'.\nLogfile was not saved!\n\n");
  } else {
    main_window_->write_log(file, plain);
    // A log that did not reach the disk is reported as such, not as saved.
    const bool written = std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) {
      session_->print_main(plain ? "\n\nPlain text log saved to file '" : "\n\nHTML log saved to file '");
      session_->print_main(path);
      session_->print_main("'.\n\n");
    } else {
      session_->print_main("\n\nError - unable to write file '");
      session_->print_main(path);
      session_->print_main("'.\nLogfile was not saved!\n\n");
    }
  }
  main_window_->refresh_display();
}

void kest_mw::on_menu(int id) {
  const menu_choice* choice = nullptr;
  // Menu ids from the settings table are handled first. A row with no choice is a check item and
  // is flipped; a row with a choice is set to that choice's value.
  if (const setting_row* row = setting_row_for_menu_id(id, &choice)) {
    if (!choice) {
      if (id == id_automap) return map_->flip();
      if (id == id_docked) {
        // Docking while the map is hidden shows the map first, so the docked flip has something
        // visible to affect.
        if (!settings().automap_display) map_->set_shown(true);
        return prefs_.flip(&profile::automap_docked);
      }
      return prefs_.flip(row->field);
    }
    prefs_.change(row->field, choice->value);
    // A click on the ticked item unticks a check item; the value did not
    // change, so put the mark back.
    update_menu_marks();
    // A palette change prints which palette future text will use.
    if (row->field == &profile::font_colors_setting) {
      session_->begin_notice();
      session_->print_main("\n");
      session_->print_main("\n");
      session_->print_main("Future text will now use ");
      session_->print_main(palette_name(palette_id(choice->value)));
      session_->print_main(" ansi colors.\n");
      session_->print_main("\n");
      main_window_->refresh_display();
    }
    return;
  }
  switch (id) {
    case id_screen_reader: return speech_->flip();
    case id_find:
      main_window_->open_find();
      return;
    case id_find_next:
      // Without an open find bar, Find Next and Find Previous open it instead.
      if (main_window_->find_bar()) main_window_->find_bar()->find_next();
      else main_window_->open_find();
      return;
    case id_find_previous:
      if (main_window_->find_bar()) main_window_->find_bar()->find_previous();
      else main_window_->open_find();
      return;
    case id_find_channel:
      // channel_display may return null, and then nothing opens.
      if (kest_ansi_display* d = channel_display()) d->open_find();
      return;
    case id_connect:
      if (!session_->connected()) {
        // Routed through the pipeline unechoed, so the offline stage starts the connection with no
        // port.
        process_command("connect", false);
      } else {
        session_->begin_notice();
        session_->print_main("\nYou are already connected to the server.\n");
      }
      main_window_->refresh_display();
      break;
    case id_disconnect:
      // Not connected and not connecting gives a notice; logged in gives the confirmation dialog;
      // otherwise "//disconnect" runs through the pipeline.
      if (!session_->connected() && !session_->connecting()) {
        session_->begin_notice();
        session_->print_main("\nYou are not connected to the server.\n");
      } else if (is_logged_in()) {
        disconnect_dialog_->Show();
      } else {
        process_command("//disconnect", false);
      }
      main_window_->refresh_display();
      break;
    case id_save_log: save_logfile(); break;
    case id_clear:
      main_window_->clear_display();
      windows_->clear_channels();
      session_->begin_notice();
      session_->print_main("\n");
      session_->print_main("\n");
      session_->print_main("Scrollback cleared.\n");
      session_->print_main("\n");
      main_window_->refresh_display();
      break;
    case id_exit: request_exit_confirmed(); break;
    // Passes 0 when sound is on and 1 when it is off.
    case id_sounds: sound_->switch_sound(prefs_.system_audio_enable ? 0 : 1); break;
    case id_defaults:
      // Many keys at once: everything is applied again rather than key by
      // key.
      if (!prefs_.reset_to_defaults()) prefs_.settings().reset_to_defaults();
      apply_settings();
      replace_panels();
      break;
    case id_default_theme:
      prefs_.set_current_theme(0);
      prefs_.set_current_background_theme(70);
      prefs_.set_theme_bg_setting(3);
      break;
    case id_bigger_font: change_font_size(1); break;
    case id_smaller_font: change_font_size(-1); break;
    case id_change_font: choose_font(); break;
    case id_scrollback_limit: choose_scrollback_limit(); break;
    case id_stop_reconnecting: reconnect_->stop(); break;
    case id_connect_dialog: show_connect_dialog(); break;
    case id_log_session:
      log_->flip();
      update_menu_marks();
      break;
    case id_log_folder: choose_log_folder(); break;
    case id_big_map:
    case id_medium_map:
    case id_small_map:
      // Big, medium and small give 15, 11 and 7.
      prefs_.set_automap_size(id == id_big_map ? 15 : id == id_medium_map ? 11 : 7);
      break;
    case id_grow_map: map_->change_size(1); break;
    case id_shrink_map: map_->change_size(-1); break;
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

// Every caller gets the one static store from platform_store.
key_value_store& kest_mw::platform_key_value_store() { return platform_store(); }

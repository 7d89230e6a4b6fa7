// The status panels and button bars in the frame: built with it, fed by
// their server tags, placed by the frame's layout, reset by the session.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/frame_area.h"
#include "common/panel_host.h"
#include "net/tag_routes.h"

class click_sink;
class kest_direction_buttons;
class kest_fkey_manager;
class kest_group_display;
class kest_hint_buttons;
class kest_main_window;
class kest_status_bar;
class kest_status_display;
class preferences;
class random_generator;
class wxFont;
class wxWindow;
struct main_window_overlay_input;
struct overlay_panel;

// Deletes the button groups where their types are known (the panels' file),
// so that this header needs only their names.
struct button_group_delete {
  void operator()(kest_direction_buttons* group) const;
  void operator()(kest_hint_buttons* group) const;
  void operator()(kest_fkey_manager* group) const;
};

class status_area final : public frame_area {
 public:
  // The panels write in `font`, which the frame keeps and changes; the
  // sky's stars are drawn from `random`.
  status_area(wxWindow* frame, preferences& prefs, kest_main_window& main, command_sink& commands,
              const session_view& session, click_sink& clicks, const wxFont& font, random_generator& random);
  ~status_area() override;

  void register_tags(tag_registry& tags) override;
  // The connect sequence starts with empty hint buttons.
  void connecting() override;
  void logged_in() override;
  void disconnected() override;
  void font_changed() override;
  void theme_changed() override;
  void place(const frame_layout& layout) override;

  // "dirs": the keypad switches on or off and lights the room's exits.
  void apply_dirs(std::string_view data);
  // A "bkpong": the round trip in milliseconds.
  void add_ping(long ms);
  // The client's own line in the status bar (a reconnect countdown), shown
  // while it lasts even without a login when the bar is switched on.
  void show_notice(const std::string& text);
  // The fight is over: no enemy bar.
  void clear_enemy();
  void flash(flash_target target);
  // The main window started or stopped following new text (the padlock).
  void following_changed();
  // The group list's part of the main window's overlay ("Embedded").
  bool group_in_text_area() const;
  // The group list's own height (it fits its rows).
  int group_display_height() const;
  void group_overlay_input(main_window_overlay_input& in) const;
  void place_group_overlay(const overlay_panel& group);

  // The "&Buttons" menu of the frame's menu bar, made again from the
  // buttons: every hint button that has a command, by its label, the
  // function keys with their descriptions, and the direction buttons. Each
  // item does what a click on its button does. Run whenever the server or
  // the session changes them.
  void update_buttons_menu();

  kest_status_display* status_display() const { return status_display_; }
  kest_status_bar* status_bar() const { return status_bar_; }
  kest_group_display* group_display() const { return group_display_; }
  kest_direction_buttons* direction_buttons() const { return direction_buttons_.get(); }
  kest_hint_buttons* hint_buttons() const { return hint_buttons_.get(); }
  kest_fkey_manager* fkey_buttons() const { return fkey_buttons_.get(); }

 private:
  void buttons_menu_command(int id);

  wxWindow* frame_;
  preferences& prefs_;
  kest_main_window& main_;
  const session_view& session_;
  kest_status_display* status_display_ = nullptr;
  kest_status_bar* status_bar_ = nullptr;
  kest_group_display* group_display_ = nullptr;
  // The groups only arrange their buttons; the buttons are the frame's
  // children and go with it.
  std::unique_ptr<kest_direction_buttons, button_group_delete> direction_buttons_;
  std::unique_ptr<kest_hint_buttons, button_group_delete> hint_buttons_;
  std::unique_ptr<kest_fkey_manager, button_group_delete> fkey_buttons_;
};

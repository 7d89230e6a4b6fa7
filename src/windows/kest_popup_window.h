// The server's popup windows: a floating frame with one scrollback display,
// its toggle button in the popup button row, and its check item in the
// "&Windows" menu. The manager holds them all, makes them from the
// "window_create" payload and keeps their places in the player's profile.
#pragma once

#include <wx/menu.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "buttons/kest_button.h"
#include "config/profile.h"
#include "display/kest_ansi_display.h"
#include "display/kest_embedded_window.h"
#include "display/kest_frame.h"
#include "windows/popup_rules.h"

// What the popup windows need from the window that holds them.
class popup_host {
 public:
  // Lines to the server ("bklwindow open" and the open command), unechoed.
  virtual void process_command(std::string_view line, bool echo) = 0;
  virtual popup_record find_popup_geometry(const std::string& name) const = 0;
  virtual void store_popup_geometry(const popup_record& record) = 0;
  // A popup display is about to go: nothing may keep sending text to it.
  virtual void forget_display(kest_ansi_display& display) = 0;
  // A key typed while a popup window has the keyboard: it belongs to the
  // input line, which takes the keyboard back.
  virtual void type_into_input(const wxKeyEvent& key) { (void)key; }

 protected:
  ~popup_host() = default;
};

class kest_popup_button;

class kest_popup_window : public kest_frame {
 public:
  // `at` is the window's place on the screen; given here, a window manager
  // takes it as the program's choice instead of placing the window itself.
  kest_popup_window(wxWindow* parent, const wxString& title, const wxFont& font,
                    const wxPoint& at = wxDefaultPosition);
  ~kest_popup_window() override;

  // The client area for a character size: new windows without a stored
  // size, and every window after a position reset.
  void size_from_characters(int32_t columns, int32_t rows);
  // That client area, within the work area of the main frame's screen.
  popup_size character_size(int32_t columns, int32_t rows) const;
  void set_open_command(std::string_view text) { open_command_.assign(text.substr(0, popup_command_limit)); }
  const std::string& open_command() const { return open_command_; }
  // Restores a minimised window before showing it. Showing never takes the
  // keyboard from the window that has it.
  bool Show(bool show = true) override;

  // Made with the window and gone with it.
  kest_ansi_display* const display;
  // The button that owns the window; none once it is gone.
  kest_popup_button* button() const { return button_; }
  // The character size of the window's definition, which a position reset
  // sizes it to again.
  void set_definition_size(int32_t columns, int32_t rows) {
    columns_ = columns;
    rows_ = rows;
  }
  void size_from_definition() { size_from_characters(columns_, rows_); }

 private:
  friend class kest_popup_button;  // which sets and clears button_
  void on_key(wxKeyEvent& event);

  kest_popup_button* button_ = nullptr;  // not owned
  int32_t columns_ = 0;
  int32_t rows_ = 0;

  std::string open_command_;
  bool wanted_shown_ = false;
  bool showing_quietly_ = false;
};

class kest_popup_manager;

class kest_popup_button : public kest_button {
 public:
  kest_popup_button(wxWindow* frame, kest_popup_window* window, kest_popup_manager& manager);
  // Destroys its window.
  ~kest_popup_button() override;

  void toggle_window();
  void close_window();
  void forget_window(kest_popup_window* w) {
    if (window_ == w) window_ = nullptr;
  }
  // The window the button opens and closes; none once it is gone.
  kest_popup_window* window() const { return window_; }
  // The window's whole name; the label shows at most 400 characters of it.
  const std::string& name() const { return name_; }
  void set_name(std::string_view name);
  // Taken out of the manager's lists and hidden with its window, before the
  // manager deletes it once the event that dropped it has finished.
  void drop();
  bool dropped() const { return dropped_; }
  kest_popup_manager& manager() { return manager_; }

 private:
  kest_popup_window* window_;  // owned
  kest_popup_manager& manager_;
  std::string name_;
  bool dropped_ = false;
};

class kest_popup_manager : public kest_transparent_window {
 public:
  // `frame` holds the button row and the "&Windows" menu in its menu bar.
  kest_popup_manager(wxFrame* frame, popup_host& host, const wxFont& font);
  ~kest_popup_manager() override;

  // "window_create". Returns the new window, or null when the payload is
  // short or the name is taken.
  kest_popup_window* create_popup(std::string_view payload);
  kest_popup_window* find_popup(std::string_view name) const;
  kest_ansi_display* find_popup_display(std::string_view name) const;
  // The n-th window (from 1) opened or closed; nothing past the last.
  void toggle_nth(int n);
  // The window opened last that is still open, closed as by its button;
  // false when none is open.
  bool close_newest();
  // A window opened or closed, in the order they were opened.
  void note_shown(kest_popup_button* b, bool shown);
  // A "&Windows" item; false for an id that is not one of them.
  bool menu_command(int id);

  void show_group(bool shown) override;
  void layout_group() override;
  void refresh_group() override;
  void flash_buttons();
  void set_popup_font(const wxFont& font);
  // Every popup window's display, those made later included.
  void set_display_options(const display_options& options);
  void save_positions();
  void reset_positions();
  // Every window goes, its place saved first; the menu is emptied.
  void destroy_popups();

  // ---- the "&Windows" menu
  void reset_windows_menu();
  void set_windows_menu_check(std::string_view name, bool checked);

  popup_host& host() { return host_; }
  // Every window in counting order.
  std::vector<kest_popup_window*> windows() const;
  std::vector<kest_popup_button*> row() const;
  // How many times a button of the row has been placed: the work the row's
  // layout costs, which must not grow with the square of the windows.
  size_t placements() const { return placements_; }

 private:
  wxMenu* windows_menu() const;
  int windows_menu_position() const;
  void add_windows_menu_item(int key, const std::string& name);
  kest_popup_button* button(int key) const;
  void drop_buttons();

  wxFrame* frame_;
  popup_host& host_;
  wxFont font_;
  display_options options_;
  popup_order order_;
  windows_menu_items menu_items_;
  std::map<int, kest_popup_button*> buttons_;
  int next_key_ = 1;
  size_t placements_ = 0;
  // The row's buttons that are placed where the frame shows them, left to
  // right; the others are hidden.
  std::vector<kest_popup_button*> in_view_;
  // The open windows' buttons, the one opened last at the end.
  std::vector<kest_popup_button*> opened_;
};

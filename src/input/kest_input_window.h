// The input line below the main window: a drawn frame hosting the editor,
// which keeps the command history, walks with the keypad, sends function-key
// aliases, hides what is typed while the server asks for a password, and
// owns the keyboard shortcuts that scroll the main window or reach the main
// frame's feature switches.
#pragma once

#include <wx/textctrl.h>

#include <string>

#include "common/panel_host.h"
#include "config/profile.h"
#include "display/kest_embedded_window.h"
#include "input/command_history.h"
#include "input/input_keys.h"

class kest_ansi_display;

// What the input line needs from the frame it types into.
class input_host : public command_sink, public session_view {
 public:
  virtual const profile& settings() const = 0;
  virtual void perform(const shortcut& action) = 0;
  virtual void send_break() = 0;
  // A client message block in the main window ("//history").
  virtual void print_notice(std::string_view text) = 0;
  // The channel window's current display; null while there is none.
  virtual kest_ansi_display* channel_display() = 0;
  // The font the text panels share; the input line writes in it.
  virtual const wxFont& text_font() const = 0;
  // Escape, before its own meaning: true when the frame used it (to stop
  // something it was waiting to do).
  virtual bool take_escape() { return false; }
  // A key the player bound to commands of their own (its name as
  // input_key_name gives it); true when the binding took it.
  virtual bool bound_key(std::string_view /*name*/) { return false; }

 protected:
  ~input_host() = default;
};

// A key press as the player names it in a binding: modifiers in the order
// Ctrl, Alt, Shift, then "A", "F5", "KP_8", "PageUp"...; empty for a key
// that cannot be bound.
std::string input_key_name(const wxKeyEvent& event);

class kest_line_edit : public wxTextCtrl {
 public:
  // `main` is the display the scrolling keys move.
  kest_line_edit(wxWindow* parent, input_host& host, kest_ansi_display& main);

  // Normal mode: white on black in the host's text font.
  void show_input();
  // Password mode: black on black, and nothing typed reaches the history.
  void hide_input();
  bool hidden() const { return hidden_; }
  // White on black with the host's font as the default style; the mode stays.
  void restore_style();
  void set_input_font(const wxFont& font);
  // The "//history" listing, printed in the main window.
  void print_history();
  // A key pressed in another of our windows (a popup window) that the input
  // line takes as if it had been typed here.
  void take_key(const wxKeyEvent& key);

  // The editor's text as the 8-bit string the game speaks, one byte a
  // character so positions agree with the control's.
  std::string line_text() const;
  // Puts the clipboard's text back as plain text only, so a paste brings no
  // formatting along.
  static void normalise_clipboard();
  // The lines sent, kept between runs by the frame.
  command_history& commands() { return history; }

 private:
  command_history history;
  // Whether a key is down and which key (with or without control) went
  // down last: a key held down repeats.
  int key_held = 0;
  int previous_control = -1;
  int previous_key = -1;

  void on_key_down(wxKeyEvent& event);
  void on_char(wxKeyEvent& event);
  void on_key_up(wxKeyEvent& event);
  void on_wheel(wxMouseEvent& event);
  void on_paste(wxClipboardTextEvent& event);

  void submit();
  void history_back();
  void history_forward();
  void show_recalled(const std::string& text);
  void walk(std::string_view command);
  void default_tail(wxKeyEvent& event);
  bool caret_at_start() const;
  bool caret_at_end() const;
  bool whole_text_selected() const;

  void follow_main();
  bool release_held_display();

  input_host& host_;
  kest_ansi_display& main_;
  bool hidden_ = false;
};

class kest_input_window : public kest_embedded_window {
 public:
  kest_input_window(wxWindow* parent, wxWindowID id, const wxString& name, input_host& host,
                    kest_ansi_display& main);

  void layout(bool size_changed) override;
  bool tick(int elapsed_ms) override { return countdown_tick(elapsed_ms); }
  void draw(wxDC& dc) override;
  // The focus always lands on the editor.
  void SetFocus() override;

  void show_input() { editor->show_input(); }
  void hide_input() { editor->hide_input(); }
  bool hidden() const { return editor->hidden(); }
  void restore_style() { editor->restore_style(); }
  void set_input_font(const wxFont& font) { editor->set_input_font(font); }
  void print_history() { editor->print_history(); }
  command_history& history() { return editor->commands(); }
  // A key pressed in another of our windows, taken as if typed here.
  void take_key(const wxKeyEvent& key) { editor->take_key(key); }

  kest_line_edit* editor = nullptr;
};

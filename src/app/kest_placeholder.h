// TEMPORARY stand-ins for the scrollback display and the input line, so the
// client is usable while those panels are being built. The scrollback panel
// with its own text store and colour parser replaces kest_placeholder_text,
// and the real input line editor replaces kest_placeholder_input; nothing
// else may come to depend on these two.
#pragma once

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <string_view>

class kest_placeholder_text : public wxTextCtrl {
 public:
  explicit kest_placeholder_text(wxWindow* parent);
  // Server text with its colour escapes (only the basic colours and bold).
  void parse_stream(std::string_view run);
  // Client text in the current colour, escapes not interpreted.
  void display_text(std::string_view text);
  void set_attribute_codes(int first, int second);
  void reset_attributes() { set_attribute_codes(0, 0x37); }
  std::string plain_text() const;

 private:
  void apply_sgr(int code);
  void flush();
  std::string pending_;
  std::string escape_;
  bool in_escape_ = false;
  bool bold_ = false;
  int colour_ = 7;
};

class kest_placeholder_input : public wxPanel {
 public:
  kest_placeholder_input(wxWindow* parent, std::function<void(const std::string&)> on_enter);
  void hide_input();
  void show_input();
  bool hidden() const { return hidden_; }

 private:
  void on_enter(wxTextCtrl* from);
  wxTextCtrl* plain_;
  wxTextCtrl* password_;
  bool hidden_ = false;
  std::function<void(const std::string&)> on_enter_;
};

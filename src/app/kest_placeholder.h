// TEMPORARY stand-in for the input line, so the client is usable while the
// input line editor (history, keys, keypad walking) is being built; nothing
// else may come to depend on it.
#pragma once

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <string_view>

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

// Hosts for panels built in a bare test frame: they record what the panel
// asks of its frame instead of doing it.
#pragma once

#include <string>
#include <vector>

#include "config/profile.h"
#include "display/kest_text_font.h"
#include "input/kest_input_window.h"

class recording_host : public input_host {
 public:
  void process_command(std::string_view line, bool echo) override { commands.emplace_back(line); }
  bool is_logged_in() const override { return logged_in; }
  const profile& settings() const override { return values; }
  void perform(const shortcut& action) override { actions.push_back(action); }
  void send_break() override { ++breaks; }
  void print_notice(std::string_view text) override { notices.emplace_back(text); }
  kest_ansi_display* channel_display() override { return nullptr; }
  const wxFont& text_font() const override { return font; }

  bool logged_in = true;
  profile values;
  wxFont font = default_text_font();
  std::vector<std::string> commands;
  std::vector<shortcut> actions;
  std::vector<std::string> notices;
  int breaks = 0;
};

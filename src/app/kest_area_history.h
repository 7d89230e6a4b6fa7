// The command history kept between runs: each character's lines are saved
// beside the settings file and come back at login.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/frame_area.h"

class command_history;

class history_area final : public frame_area {
 public:
  // `config_dir`: the settings folder, empty while settings are not kept.
  history_area(command_history& history, notice_printer& notices, std::function<std::string()> config_dir);

  // The login tag named the character.
  void set_character(std::string_view name) { character_ = std::string(name); }
  // The character's file; empty when there is none to keep.
  std::string path() const;

  void logged_in() override;
  void disconnected() override;
  void save() override;

 private:
  command_history& history_;
  notice_printer& notices_;
  std::function<std::string()> config_dir_;
  std::string character_;
  // The character whose lines the history holds since its login.
  std::string owner_;
};

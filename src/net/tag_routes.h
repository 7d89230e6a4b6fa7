// The "config" tag: what it switches, and the plan that carries it out.
// (Which handler a tag goes to is the tag registry's business.)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/profile.h"

// The "config" payload: a feature word and an action word.
enum class config_feature {
  none,
  automap,
  hint_buttons,
  fkey_buttons,
  status_bar,
  popup_buttons,
  main_window,
  input_window,
  direction_buttons,
  exp_bar,
};
enum class config_action { none, enable, disable, flash };
struct config_switch {
  config_feature feature = config_feature::none;
  config_action action = config_action::none;
};
config_switch parse_config(std::string_view payload);

// What a "config" switch does: at most one setting changed through its
// setter, then at most one panel flashed.
enum class flash_target { none, automap, hint_buttons, status_display, popup_buttons, main_window, input_window };
struct config_plan {
  int32_t profile::*field = nullptr;  // null: no setting changes
  int32_t value = 0;
  flash_target flash = flash_target::none;
};
config_plan plan_config(const config_switch& c);

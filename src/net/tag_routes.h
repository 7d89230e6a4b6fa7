// Which handler a server tag goes to. Names are compared exactly and in a
// fixed order (the first match wins), so "bclear" is never read as a hint
// button and "bf0" is nothing at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/profile.h"

enum class tag_kind {
  unknown,
  login,
  map,
  walkfail,
  dirs,
  areaname,
  combat,
  ncombat,
  uuid,
  enemyhp,
  group,
  xpp,
  event,
  hp,
  sound,
  bclear,
  window_create,
  append,
  unappend,
  chdiv,
  chudiv,
  divert,
  undivert,
  config,
  skystate,
  icons,
  votemenu,      // `rest` is the name after "votemenu"
  fkey_button,   // "bf" and a number above 0
  hint_button,   // "b" and a number above 0
};

struct tag_route {
  tag_kind kind = tag_kind::unknown;
  int number = 0;          // the button number
  std::string_view rest;   // the vote entry key; a button's whole tag name
};

tag_route classify_tag(std::string_view name);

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

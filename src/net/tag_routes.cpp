/*
 * Turns a config tag payload into a feature and an action, then into a plan: which profile field
 * to set, to what value, and which panel to flash. parse_config matches words against fixed
 * tables, and plan_config looks up the row for the feature and lets the action choose what that
 * row yields.
 */
#include "net/tag_routes.h"

#include "common/words.h"

config_switch parse_config(std::string_view payload) {
  static constexpr std::pair<std::string_view, config_feature> features[] = {
      {"automap", config_feature::automap},
      {"hint_buttons", config_feature::hint_buttons},
      {"fkey_buttons", config_feature::fkey_buttons},
      {"status_bar", config_feature::status_bar},
      {"popup_buttons", config_feature::popup_buttons},
      {"main_window", config_feature::main_window},
      {"input_window", config_feature::input_window},
      {"direction_buttons", config_feature::direction_buttons},
      {"exp_bar", config_feature::exp_bar},
  };
  config_switch c;
  for (const auto& [word, feature] : features)
    if (word_match(payload, word)) c.feature = feature;
  // The action is matched against what next_word returns from the payload.
  const std::string_view action = next_word(payload);
  if (word_match(action, "enable")) c.action = config_action::enable;
  else if (word_match(action, "disable")) c.action = config_action::disable;
  else if (word_match(action, "flash")) c.action = config_action::flash;
  return c;
}

config_plan plan_config(const config_switch& c) {
  struct row {
    config_feature feature;
    // A null field marks the main and input windows, which have no profile switch.
    int32_t profile::*field;
    flash_target flash;  // none: "flash" does nothing at all
  };
  static constexpr row rows[] = {
      {config_feature::automap, &profile::automap_display, flash_target::automap},
      {config_feature::hint_buttons, &profile::hint_button_enable, flash_target::hint_buttons},
      {config_feature::fkey_buttons, &profile::fkey_button_display, flash_target::none},
      {config_feature::status_bar, &profile::hpbar_enable, flash_target::status_display},
      {config_feature::popup_buttons, &profile::popup_display, flash_target::popup_buttons},
      {config_feature::main_window, nullptr, flash_target::main_window},
      {config_feature::input_window, nullptr, flash_target::input_window},
      {config_feature::direction_buttons, &profile::direction_button_enable, flash_target::none},
      {config_feature::exp_bar, &profile::exp_display, flash_target::none},
  };
  for (const row& r : rows) {
    if (r.feature != c.feature) continue;
    switch (c.action) {
      case config_action::enable:
      case config_action::disable:
        // Enabling or disabling a panel without a field plans nothing, so "main_window enable"
        // does nothing.
        if (!r.field) return {};
        return {r.field, c.action == config_action::enable ? 1 : 0, flash_target::none};
      case config_action::flash:
        // A panel that can flash is switched on first, so the flash is seen.
        if (r.flash == flash_target::none) return {};
        // "status_bar flash" sets hpbar_enable to 1 and flashes the status display. For the main
        // window the field is null, so only the flash is planned.
        return {r.field, 1, r.flash};
      case config_action::none:
        return {};
    }
  }
  // A feature that matched no row, or no feature word at all, plans nothing.
  return {};
}

#include "net/tag_routes.h"

#include <gtest/gtest.h>

TEST(TagRoutes, NamesInOrderFirstMatchWins) {
  struct route_case {
    const char* name;
    tag_kind kind;
    int number;
  };
  const route_case cases[] = {
      {"login", tag_kind::login, 0},
      {"LOGIN", tag_kind::unknown, 0},  // tag names are case-sensitive
      {"map", tag_kind::map, 0},
      {"walkfail", tag_kind::walkfail, 0},
      {"dirs", tag_kind::dirs, 0},
      {"areaname", tag_kind::areaname, 0},
      {"combat", tag_kind::combat, 0},
      {"ncombat", tag_kind::ncombat, 0},
      {"uuid", tag_kind::uuid, 0},
      {"enemyhp", tag_kind::enemyhp, 0},
      {"group", tag_kind::group, 0},
      {"xpp", tag_kind::xpp, 0},
      {"event", tag_kind::event, 0},
      {"hp", tag_kind::hp, 0},
      {"sound", tag_kind::sound, 0},
      {"bclear", tag_kind::bclear, 0},  // never a hint button
      {"window_create", tag_kind::window_create, 0},
      {"append", tag_kind::append, 0},
      {"unappend", tag_kind::unappend, 0},
      {"chdiv", tag_kind::chdiv, 0},
      {"chudiv", tag_kind::chudiv, 0},
      {"divert", tag_kind::divert, 0},
      {"undivert", tag_kind::undivert, 0},
      {"config", tag_kind::config, 0},
      {"skystate", tag_kind::skystate, 0},
      {"icons", tag_kind::icons, 0},
      {"votemenu", tag_kind::votemenu, 0},
      {"votemenu3", tag_kind::votemenu, 0},
      {"bf3", tag_kind::fkey_button, 3},
      {"bf12x", tag_kind::fkey_button, 12},
      {"bf0", tag_kind::unknown, 0},  // fails both button rows
      {"bf", tag_kind::unknown, 0},
      {"b5", tag_kind::hint_button, 5},
      {"b12", tag_kind::hint_button, 12},
      {"b", tag_kind::unknown, 0},
      {"b0", tag_kind::unknown, 0},
      {"b-2", tag_kind::unknown, 0},
      {"bogus", tag_kind::unknown, 0},
      {"", tag_kind::unknown, 0},
      {"login ", tag_kind::unknown, 0},
  };
  for (const auto& c : cases) {
    const tag_route r = classify_tag(c.name);
    EXPECT_EQ(int(r.kind), int(c.kind)) << '"' << c.name << '"';
    EXPECT_EQ(r.number, c.number) << '"' << c.name << '"';
  }
  EXPECT_EQ(classify_tag("votemenu3").rest, "3");
  // The buttons read their own names: "b5t" is no hint definition.
  EXPECT_EQ(classify_tag("b5t").rest, "b5t");
  EXPECT_EQ(classify_tag("bf12x").rest, "bf12x");
}

TEST(TagRoutes, ConfigSwitch) {
  struct config_case {
    const char* payload;
    config_feature feature;
    config_action action;
  };
  const config_case cases[] = {
      {"automap enable", config_feature::automap, config_action::enable},
      {"AUTOMAP Disable", config_feature::automap, config_action::disable},
      {"main_window flash", config_feature::main_window, config_action::flash},
      {"hint_buttons", config_feature::hint_buttons, config_action::none},
      {"exp_bar toggle", config_feature::exp_bar, config_action::none},
      {"wheels enable", config_feature::none, config_action::enable},
  };
  for (const auto& c : cases) {
    const config_switch s = parse_config(c.payload);
    EXPECT_EQ(int(s.feature), int(c.feature)) << c.payload;
    EXPECT_EQ(int(s.action), int(c.action)) << c.payload;
  }
}

TEST(tag_routes, ConfigPlanTable) {
  struct row {
    const char* payload;
    int32_t profile::*field;
    int32_t value;
    flash_target flash;
  };
  const row rows[] = {
      {"automap enable", &profile::automap_display, 1, flash_target::none},
      {"automap disable", &profile::automap_display, 0, flash_target::none},
      {"automap flash", &profile::automap_display, 1, flash_target::automap},
      {"status_bar disable", &profile::hpbar_enable, 0, flash_target::none},
      {"STATUS_BAR Flash", &profile::hpbar_enable, 1, flash_target::status_display},
      {"hint_buttons disable", &profile::hint_button_enable, 0, flash_target::none},
      {"hint_buttons flash", &profile::hint_button_enable, 1, flash_target::hint_buttons},
      {"popup_buttons flash", &profile::popup_display, 1, flash_target::popup_buttons},
      {"fkey_buttons enable", &profile::fkey_button_display, 1, flash_target::none},
      {"fkey_buttons flash", nullptr, 0, flash_target::none},
      {"direction_buttons disable", &profile::direction_button_enable, 0, flash_target::none},
      {"direction_buttons flash", nullptr, 0, flash_target::none},
      {"exp_bar disable", &profile::exp_display, 0, flash_target::none},
      {"exp_bar flash", nullptr, 0, flash_target::none},
      {"main_window enable", nullptr, 0, flash_target::none},
      {"main_window flash", nullptr, 0, flash_target::main_window},
      {"input_window flash", nullptr, 0, flash_target::input_window},
      {"automap", nullptr, 0, flash_target::none},
      {"automap toggle", nullptr, 0, flash_target::none},
      {"nothing enable", nullptr, 0, flash_target::none},
  };
  for (const row& r : rows) {
    const config_plan plan = plan_config(parse_config(r.payload));
    EXPECT_EQ(plan.field, r.field) << r.payload;
    if (r.field) EXPECT_EQ(plan.value, r.value) << r.payload;
    EXPECT_EQ(plan.flash, r.flash) << r.payload;
  }
}

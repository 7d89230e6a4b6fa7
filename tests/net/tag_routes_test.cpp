/*
 * Tests the registry that routes incoming tags to handlers by exact name, by numbered family ("b",
 * "bf") or by prefix family ("votemenu"), and the parsing of config tags. find resolves a tag name
 * to a handler and fills a tag_call with the full name, the payload, the leading number and the
 * text after the family. dispatch returns whether any handler took the tag. The tests check that
 * names are case-sensitive, that numbered families reject a zero or missing number, and that an
 * exact name beats any family whatever the registration order. They also check that a later
 * registration replaces an earlier one, and that parse_config and plan_config turn a config
 * payload into a profile field, a value and a flash target.
 */
#include "net/tag_routes.h"
#include "net/tag_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TagRoutes, NamesInOrderFirstMatchWins) {
  // The client's tags as its parts register them; each handler says whose
  // it is.
  tag_registry tags;
  // took and got hold what the last handler saw; each case resets them, so a name that routes
  // nowhere leaves took empty and got.number at 0.
  std::string took;
  tag_call got;
  // The outer lambda captures who by value, so every registered handler reports its own kind,
  // while took and got are shared by reference.
  auto handler = [&](std::string who) {
    return [&took, &got, who](const tag_call& c) {
      took = who;
      got = c;
    };
  };
  // Registers 25 exact names; "bclear" is among them although it also begins like the "b" family.
  for (const char* name : {"login", "map", "walkfail", "dirs", "areaname", "combat", "ncombat", "uuid", "enemyhp",
                           "group", "xpp", "event", "hp", "sound", "bclear", "window_create", "append", "unappend",
                           "chdiv", "chudiv", "divert", "undivert", "config", "skystate", "icons"})
    tags.on(name, handler(name));
  // "b" is registered before "bf", yet "bf3" still goes to the fkey row, because the longer family
  // is tried first.
  tags.on_numbered("b", handler("hint_button"));
  tags.on_prefix("votemenu", handler("votemenu"));
  tags.on_numbered("bf", handler("fkey_button"));

  struct route_case {
    const char* name;
    const char* kind;  // "" : nothing takes it
    int number;
  };
  // A family number comes from the leading digits after the prefix, so "bf12x" gives 12. "bf0" is
  // turned down by "bf" for its zero and by "b", which reads "f0", for having no number.
  const route_case cases[] = {
      {"login", "login", 0},
      {"LOGIN", "", 0},  // tag names are case-sensitive
      {"map", "map", 0},
      {"walkfail", "walkfail", 0},
      {"dirs", "dirs", 0},
      {"areaname", "areaname", 0},
      {"combat", "combat", 0},
      {"ncombat", "ncombat", 0},
      {"uuid", "uuid", 0},
      {"enemyhp", "enemyhp", 0},
      {"group", "group", 0},
      {"xpp", "xpp", 0},
      {"event", "event", 0},
      {"hp", "hp", 0},
      {"sound", "sound", 0},
      {"bclear", "bclear", 0},  // never a hint button
      {"window_create", "window_create", 0},
      {"append", "append", 0},
      {"unappend", "unappend", 0},
      {"chdiv", "chdiv", 0},
      {"chudiv", "chudiv", 0},
      {"divert", "divert", 0},
      {"undivert", "undivert", 0},
      {"config", "config", 0},
      {"skystate", "skystate", 0},
      {"icons", "icons", 0},
      {"votemenu", "votemenu", 0},
      {"votemenu3", "votemenu", 0},
      {"bf3", "fkey_button", 3},
      {"bf12x", "fkey_button", 12},
      {"bf0", "", 0},  // fails both button rows
      {"bf", "", 0},
      {"b5", "hint_button", 5},
      {"b12", "hint_button", 12},
      {"b", "", 0},
      {"b0", "", 0},
      {"b-2", "", 0},
      {"bogus", "", 0},
      {"", "", 0},
      {"login ", "", 0},
  };
  for (const auto& c : cases) {
    took.clear();
    got = {};
    const bool handled = tags.dispatch(c.name, "payload");
    EXPECT_EQ(took, c.kind) << '"' << c.name << '"';
    // A case is expected to be handled exactly when its kind is non-empty.
    EXPECT_EQ(handled, *c.kind != 0) << '"' << c.name << '"';
    EXPECT_EQ(got.number, c.number) << '"' << c.name << '"';
    if (handled) {
      // The handler gets the whole tag name, not only the part after the family prefix.
      EXPECT_EQ(got.name, c.name);
      EXPECT_EQ(got.payload, "payload") << c.name;
    }
  }
  tag_call call;
  // find resolves without calling the handler; for a prefix family rest is what follows the
  // prefix, here "3".
  ASSERT_TRUE(tags.find("votemenu3", call));
  EXPECT_EQ(call.rest, "3");
  // The buttons read their own names: "b5t" is no hint definition, and
  // the hint handler sees the whole name to tell.
  ASSERT_TRUE(tags.find("b5t", call));
  EXPECT_EQ(call.name, "b5t");
  EXPECT_EQ(call.number, 5);
  ASSERT_TRUE(tags.find("bf12x", call));
  EXPECT_EQ(call.name, "bf12x");
}

// The families' rules hold whatever order the parts register in: the
// longest prefix is tried first, a numbered family that does not fit hands
// the name on to a shorter one, and an exact name beats every family.
TEST(TagRegistry, FamiliesDoNotDependOnRegistrationOrder) {
  // rest is the text after the family prefix; for an unmatched name it stays empty.
  struct order_case {
    const char* name;
    const char* family;  // "" : nothing takes it
    int number;
    const char* rest;
  };
  // "bf13" and "b13" are accepted, so no upper bound is applied at routing. "b 3" and "b07" show
  // that leading blanks and leading zeros are read the way a number is read, while rest keeps them
  // as " 3" and "07".
  const order_case cases[] = {
      {"bf8", "bf", 8, "8"},   {"bf13", "bf", 13, "13"},  // the fkey row judges the range itself
      {"b13", "b", 13, "13"},  {"b5t", "b", 5, "5t"},     // so does the hint row
      {"bf0", "", 0, ""},      {"b0", "", 0, ""},    {"bfx", "", 0, ""},
      {"bclear", "bclear", 0, ""},  // exact, though it starts like a family
      {"b07", "b", 7, "07"},   {"b 3", "b", 3, " 3"},     // leading-number rules, as payloads read numbers
  };
  // The same cases run twice, with "b" registered before and then after "bf", so any dependence on
  // order would fail one of the passes.
  for (bool b_first : {true, false}) {
    tag_registry tags;
    std::string took;
    auto record = [&took](std::string who) { return [&took, who](const tag_call&) { took = who; }; };
    if (b_first) tags.on_numbered("b", record("b"));
    tags.on("bclear", record("bclear"));
    tags.on_numbered("bf", record("bf"));
    if (!b_first) tags.on_numbered("b", record("b"));
    for (const order_case& c : cases) {
      took.clear();
      // A fresh tag_call per case means an unmatched name is checked against the default number 0
      // and an empty rest.
      tag_call call;
      // find returns a pointer to the handler, or null when nothing takes the name.
      const tag_handler* h = tags.find(c.name, call);
      if (h) (*h)(call);
      EXPECT_EQ(took, c.family) << c.name << (b_first ? " b first" : " bf first");
      EXPECT_EQ(call.number, c.number) << c.name;
      EXPECT_EQ(call.rest, c.rest) << c.name;
    }
  }
}

TEST(TagRegistry, ALaterRegistrationReplacesTheEarlier) {
  tag_registry tags;
  std::vector<std::string> calls;
  tags.on("hp", [&](const tag_call& c) { calls.push_back("old " + std::string(c.payload)); });
  tags.on("hp", [&](const tag_call& c) { calls.push_back("new " + std::string(c.payload)); });
  tags.on_prefix("vote", [&](const tag_call& c) { calls.push_back("old vote " + std::string(c.rest)); });
  tags.on_prefix("vote", [&](const tag_call& c) { calls.push_back("new vote " + std::string(c.rest)); });
  EXPECT_TRUE(tags.dispatch("hp", "10 20"));
  EXPECT_TRUE(tags.dispatch("votex", ""));
  // The exact name "hp" does not match the longer tag "hpx", so dispatch reports it as unhandled.
  EXPECT_FALSE(tags.dispatch("hpx", "1"));
  // Only the replacing handlers appear, and "votex" under the prefix "vote" yields a rest of "x".
  EXPECT_EQ(calls, (std::vector<std::string>{"new 10 20", "new vote x"}));
}

TEST(TagRoutes, ConfigSwitch) {
  struct config_case {
    const char* payload;
    config_feature feature;
    config_action action;
  };
  // Feature and action words are matched without regard to case. A missing or unknown action gives
  // none, and an unknown feature gives none while a known action still parses.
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

// plan_config maps a parsed switch to the profile member it writes, the value to store and what to
// flash. Enable and flash store 1 and disable stores 0; where field is null nothing is stored.
TEST(tag_routes, ConfigPlanTable) {
  struct row {
    const char* payload;
    // A pointer-to-member into profile selects which setting the plan writes.
    int32_t profile::*field;
    int32_t value;
    flash_target flash;
  };
  // Some flashes store nothing: "fkey_buttons flash" has neither field nor target, and
  // "main_window flash" has a target but no field. A feature with no action, or with the unknown
  // "toggle", gives an empty plan.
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
    // The value is checked only when a field is expected, since it means nothing without one.
    if (r.field) EXPECT_EQ(plan.value, r.value) << r.payload;
    EXPECT_EQ(plan.flash, r.flash) << r.payload;
  }
}

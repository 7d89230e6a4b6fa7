// Accepted values of a loaded profile, and "Use Default Preferences".
#include "config/profile.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Finds the member pointer for a key by a linear scan of profile_integer_keys(). An unknown key
// records a non-fatal failure instead of aborting, so the remaining table cases still run.
int32_t profile::*field_of(std::string_view key) {
  for (const profile_integer_key& k : profile_integer_keys()) {
    if (k.key == key) return k.field;
  }
  ADD_FAILURE() << "no integer key " << key;
  // Returning a real member keeps the caller's p.*field access valid after the failure has been
  // recorded.
  return &profile::font_size;
}

}  // namespace

// The cases pin the edges of each rule. font_size keeps 2 and 150, while 1 and 151 fall back to
// 10. Switch keys keep bit 0, so keypad_walking 3 gives 1, 2 gives 0 and -1 gives 1. The
// speech_rate values are clamped rather than reset: 101 gives 100 and -300 gives -100.
// scrollback_lines maps -1 to 20000 but keeps 0 and INT32_MAX.
TEST(ProfileValidate, OutOfRangeValuesTable) {
  struct range_case {
    const char* key;
    int32_t loaded;
    int32_t expected;
  };
  const range_case cases[] = {
      {"font_size", 200, 10},         {"font_size", 1, 10},          {"font_size", 2, 2},
      {"font_size", 150, 150},        {"font_size", 151, 10},        {"input_height", 10, 48},
      {"input_height", 23, 48},       {"input_height", 24, 24},      {"input_height", 800, 800},
      {"input_height", 801, 48},      {"channel_window_height", 90, 25}, {"channel_window_height", 9, 25},
      {"channel_window_height", 10, 10}, {"channel_window_height", 80, 80}, {"group_status_display", 5, 0},
      {"group_status_display", -1, 0}, {"group_status_display", 2, 2}, {"current_layout", 7, 2},
      {"current_layout", -1, 0},      {"current_layout", 1, 1},      {"keypad_walking", 3, 1},
      {"keypad_walking", 2, 0},       {"keypad_walking", -1, 1},     {"font_colors_setting", 4, 0},
      {"font_colors_setting", -1, 0}, {"font_colors_setting", 3, 3}, {"theme_bg_setting", 5, 3},
      {"theme_bg_setting", -1, 3},    {"theme_bg_setting", 0, 0},    {"automap_size", 0, 11},
      {"automap_size", 401, 11},      {"automap_size", 400, 400},    {"current_theme", 55, 55},
      {"current_theme", -9, -9},      {"current_background_theme", 1000, 1000},
      {"scrollback_lines", -1, 20000}, {"scrollback_lines", 0, 0},   {"scrollback_lines", INT32_MAX, INT32_MAX},
      {"server_charset", 3, 0},       {"server_charset", -1, 0},     {"server_charset", 2, 2},
      {"command_stacking", ';', ';'}, {"command_stacking", 127, 0},
      {"high_contrast", 3, 1},        {"high_contrast", 2, 0},
      {"speech_rate", 101, 100},      {"speech_rate", -300, -100},   {"speech_pitch", -5, -5},
      {"speech_voice", -1, 0},        {"speech_voice", 3, 3},        {"speech_health_below", 101, 0},
      {"speech_health_below", 25, 25},
  };
  for (const range_case& c : cases) {
    // A fresh profile for each case, so a value set by one case cannot leak into the next.
    profile p;
    // Writes straight through the member pointer, so only validate() decides what survives.
    p.*field_of(c.key) = c.loaded;
    p.validate();
    // The message names the key and the loaded value, because the loop gives no per-case trace.
    EXPECT_EQ(p.*field_of(c.key), c.expected) << c.key << " loaded as " << c.loaded;
  }
}

// Every integer setting loaded as 1001: each switch keeps bit 0 (1), ranged
// keys fall back, the colour choices keep any value. A switch missing from
// the rule would keep 1001.
TEST(ProfileValidate, EveryIntegerKeyHasItsRule) {
  // Expected values after loading 1001. An entry of 1001 means any value is kept. Other entries
  // are the fallback or clamp, for example speech_rate 1001 giving 100.
  const std::map<std::string, int32_t> ranged = {
      {"font_size", 10},   {"group_status_display", 0}, {"current_layout", 2},   {"current_theme", 1001},
      {"current_background_theme", 1001}, {"font_colors_setting", 0}, {"theme_bg_setting", 3},
      {"automap_size", 11}, {"input_height", 48},       {"channel_window_height", 25},
      {"scrollback_lines", 1001}, {"log_format", 0}, {"server_charset", 0},
      {"command_stacking", 0},
      {"speech_rate", 100}, {"speech_pitch", 100}, {"speech_volume", 100}, {"speech_voice", 1001},
      {"speech_health_below", 0},
  };
  profile p;
  for (const profile_integer_key& k : profile_integer_keys()) p.*k.field = 1001;
  // The string members are set so the test can show validate() leaves them untouched.
  p.name = "Aldric";
  p.font = "Mono 12";
  p.validate();
  for (const profile_integer_key& k : profile_integer_keys()) {
    const auto it = ranged.find(std::string(k.key));
    // A key absent from the map is treated as a switch; 1001 is odd, so keeping bit 0 gives 1.
    EXPECT_EQ(p.*k.field, it == ranged.end() ? 1 : it->second) << k.key;
  }
  EXPECT_EQ(p.name, "Aldric");
  EXPECT_EQ(p.font, "Mono 12");
}

// Each default must already satisfy its own rule; otherwise validate() would change a freshly
// built profile.
TEST(ProfileValidate, DefaultsAreAccepted) {
  const profile defaults;
  profile p;
  p.validate();
  for (const profile_integer_key& k : profile_integer_keys()) EXPECT_EQ(p.*k.field, defaults.*k.field) << k.key;
}

TEST(ProfileReset, RestoresLayoutAndSwitchesKeepsFontThemesAndPopups) {
  // Integer keys that reset_to_defaults() must leave as they were. Every other integer key must
  // return to its default.
  const std::set<std::string> kept = {
      "font_size",         "current_theme", "current_background_theme", "font_colors_setting",
      "theme_bg_setting",  "input_height",  "button_tooltips",          "hp_display",
      "enemy_hp_display",  "log_always",    "log_format",               "log_timestamps",
      "server_charset",    "high_contrast",     "speech_rate",   "speech_pitch",             "speech_volume",
      "speech_voice",      "speech_window_names", "speech_health_below", "speech_fights",
      "speech_popups",     "speech_connection",
  };
  const profile defaults;
  profile p;
  p.name = "Aldric";
  p.font = "Mono 12";
  p.popups.push_back({"Chat", 1, 2, 3, 4});
  // Every integer moved away from its default.
  for (const profile_integer_key& k : profile_integer_keys()) p.*k.field = defaults.*k.field + 7;
  // Snapshot of the moved values, which the kept keys are compared against after the reset.
  const profile before = p;

  p.reset_to_defaults();
  for (const profile_integer_key& k : profile_integer_keys()) {
    const bool keep = kept.contains(std::string(k.key));
    EXPECT_EQ(p.*k.field, keep ? before.*k.field : defaults.*k.field) << k.key;
  }
  EXPECT_EQ(p.name, "Aldric");
  EXPECT_EQ(p.font, "Mono 12");
  // The popup list survives with its contents. Its fourth number, 4, is read back as height.
  ASSERT_EQ(p.popups.size(), 1u);
  EXPECT_EQ(p.popups[0].name, "Chat");
  EXPECT_EQ(p.popups[0].height, 4);
}

/*
 * Checks the data behind the three button groups without any windows: reading the dirs tag into a
 * lit flag and an exit mask, the fixed direction keypad, the tag names that pick a hint or
 * function key, hint and function-key payloads, where the hint column and function-key row put
 * their buttons, and the two-line wrap of key descriptions. Every function is called directly on
 * literals, and layouts are checked against numbers worked out by hand.
 */
#include "buttons/button_groups.h"

#include <gtest/gtest.h>

#include "buttons/fixed_pitch.h"

TEST(ButtonGroups, DirsLighting) {
  // "on BD": B = 1 in the upper five bits, D = 3 in the lower: 32 + 2 + 1.
  const auto r = read_dirs("on BD");
  EXPECT_EQ(r, (dirs_request{true, 35}));
  // The mask 35 lights exactly four buttons, N, NE, SW and Out, and leaves the rest of the keypad
  // unlit.
  const auto lit = lit_directions(*r.exit_mask);
  const auto& b = direction_buttons();
  for (size_t i = 0; i < b.size(); ++i) {
    const bool expect = b[i].label == "N" || b[i].label == "NE" || b[i].label == "SW" || b[i].label == "Out";
    EXPECT_EQ(lit[i], expect) << b[i].label;
  }
  EXPECT_EQ(read_dirs("off"), (dirs_request{false, std::nullopt}));
  EXPECT_EQ(read_dirs("ON"), (dirs_request{true, std::nullopt}));
  // "maybe" is neither on nor off, so the lit flag stays empty.
  EXPECT_EQ(read_dirs("maybe Jz"), (dirs_request{std::nullopt, 0})) << "a bad exits word means no known exits";
  EXPECT_EQ(read_dirs(""), (dirs_request{}));
}

TEST(ButtonGroups, DirectionKeypad) {
  const auto& b = direction_buttons();
  EXPECT_EQ(b[0].command, "down");
  EXPECT_EQ(b[0].place, (button_rect{0, 0, 48, 31}));
  EXPECT_EQ(b[2].command, "nwest");
  EXPECT_EQ(b[10].command, "seast");
  EXPECT_EQ(b[10].place, (button_rect{66, 99, 31, 31}));
  // Every button inside the 97 x 130 group.
  for (const auto& d : b) {
    EXPECT_LE(d.place.x + d.place.width, direction_group_width) << d.label;
    EXPECT_LE(d.place.y + d.place.height, direction_group_height) << d.label;
  }
}

TEST(ButtonGroups, TagNumbers) {
  struct name_case {
    std::string_view name;
    std::optional<int> hint, fkey;
  };
  // Only b1 to b12 name hints and only bf1 to bf8 name function keys. "b5x" still reads as 5 while
  // "b5t" is rejected, and a number beyond int range is rejected.
  const name_case cases[] = {
      {"b1", 1, std::nullopt},  {"b12", 12, std::nullopt},         {"b13", std::nullopt, std::nullopt},
      {"b0", std::nullopt, std::nullopt}, {"b5t", std::nullopt, std::nullopt}, {"b5x", 5, std::nullopt},
      {"b", std::nullopt, std::nullopt},  {"bf1", std::nullopt, 1},           {"bf8", std::nullopt, 8},
      {"bf9", std::nullopt, std::nullopt}, {"bf0", std::nullopt, std::nullopt},
      {"b99999999999", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hint_tag_number(c.name), c.hint) << c.name;
    EXPECT_EQ(fkey_tag_number(c.name), c.fkey) << c.name;
  }
}

TEST(ButtonGroups, HintPayloads) {
  EXPECT_EQ(read_hint("Enter the tower\nenter tower"), (hint_definition{"Enter the tower", "enter tower"}));
  // The label is the first line and the command is everything after it, later lines included.
  EXPECT_EQ(read_hint("Read the sign\nread sign\nsecond line"), (hint_definition{"Read the sign", "read sign\nsecond line"}));
  EXPECT_FALSE(read_hint("Just a label").defined());
  EXPECT_EQ(read_hint("Just a label"), hint_definition{}) << "a label without a command empties the button";
  EXPECT_FALSE(read_hint("Label\n").defined());
  // Labels are cut at 400 characters.
  EXPECT_EQ(read_hint(std::string(500, 'a') + "\nx").label.size(), 400u);
}

TEST(ButtonGroups, HintColumnWithGaps) {
  std::array<bool, hint_button_count> on{};
  on[0] = on[1] = on[4] = true;  // buttons 1, 2 and 5
  const auto p = hint_positions(10, 100, on);
  // Buttons are 26 high and 33 apart, and the column starts 16 below its top. A skipped slot adds
  // 16 more, so button 5 sits at 149 + 33 + 16 = 198.
  EXPECT_EQ(p[0], (button_rect{10, 116, 97, 26}));
  EXPECT_EQ(p[1], (button_rect{10, 149, 97, 26}));
  EXPECT_FALSE(p[2].has_value());
  EXPECT_EQ(p[4], (button_rect{10, 198, 97, 26}));
  EXPECT_FALSE(hint_positions(0, 0, {})[0].has_value());
}

TEST(ButtonGroups, FunctionKeys) {
  // Keys are square, the group height less 5, which is 41 here. They start 3 in and are 44 apart,
  // so the group is 3 + 8 * 44 + 3 = 358 wide.
  const auto p = fkey_positions(0, 0, 46);
  const int xs[] = {3, 47, 91, 135, 179, 223, 267, 311};
  for (int i = 0; i < fkey_count; ++i) EXPECT_EQ(p[size_t(i)], (button_rect{xs[i], 3, 41, 41})) << i;
  EXPECT_EQ(fkey_group_width(46), 358);
  // At height 5 the key is 1 pixel square, and the step shrinks to 1 + 3, putting the second key
  // at 3 + 1 + 3 = 7.
  EXPECT_EQ(fkey_positions(0, 0, 5)[1], (button_rect{7, 3, 1, 1}));
  EXPECT_EQ(fkey_command(2), "f02");
  EXPECT_EQ(fkey_label(8), "F8");
  // The description comes from the third line; when that line is empty or missing, there is none.
  EXPECT_EQ(read_fkey("\n\nHeal yourself\nsecond line"), "Heal yourself");
  EXPECT_EQ(read_fkey("\n\n"), std::nullopt);
  EXPECT_EQ(read_fkey(""), std::nullopt);
}

TEST(ButtonGroups, DescriptionWrap) {
  // 41-pixel keys: 39 pixels hold five characters of 7.
  const auto m = fixed_pitch();
  struct wrap_case {
    std::string_view description;
    wrapped_description lines;
  };
  const wrap_case cases[] = {
      {"", {"", ""}},
      {"Heal", {"Heal", ""}},
      {"Cast a spell", {"Cast", "a spe"}},       // only the last three characters are searched for a blank
      {"Sleep now", {"Sleep", "now"}},          // break at the blank after the first word
      {"Teleport home", {"Telep", "home"}},     // the long first word is cut, the rest dropped
      {"Ab\tcd\nef gh", {"Ab cd", "ef"}},       // tab shown as a blank; "gh" dropped at the blank before it
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_description(c.description, 41, m), c.lines) << c.description;
}

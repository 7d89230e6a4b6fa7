// Spot checks of the colour tables, reached both by menu label and by the
// number a profile stores, and the rule for numbers no menu item carries.
#include "config/themes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Maps a colour menu label to the number a profile stores. An unknown label fails the test and
// yields -1, which the last test shows falls back to the blue theme.
int value_of(std::string_view label) {
  for (const auto& c : colour_choices())
    if (c.label == label) return c.value;
  ADD_FAILURE() << "no colour labelled " << label;
  return -1;
}

// Joins the choices as "label=value " with a trailing space, so a whole menu compares as one
// string and order counts.
std::string labels_and_values(std::span<const theme_choice> choices) {
  std::string out;
  for (const auto& c : choices) out += std::string(c.label) + "=" + std::to_string(c.value) + " ";
  return out;
}

}  // namespace

TEST(Themes, MenusListTheirEntriesInOrder) {
  // Menu order is not numeric order: Yellow is 0 but listed third, and Blue is 1 but listed
  // seventh.
  EXPECT_EQ(labels_and_values(colour_choices()),
            "Red=2 Brown=40 Yellow=0 YGreen=50 Green=60 Cyan=70 Blue=1 Purple=80 Grey=90 ");
  EXPECT_EQ(labels_and_values(background_style_choices()), "None=0 Solid=1 Maze1=2 Maze2=3 Bubbles=4 ");
  EXPECT_EQ(labels_and_values(font_colour_choices()),
            "Default=0 ZMud Font Colors=2 GMud Font Colors=3 Bright Font Colors=1 ");
}

TEST(Themes, ButtonThemeSlotsByLabel) {
  struct slot_case {
    const char* label;
    int slot;
    uint32_t colour;
  };
  const slot_case cases[] = {
      {"Red", 0, 0xC00000},    {"Red", 2, 0xFFC000},    {"Red", 25, 0x606060},
      {"Brown", 5, 0x606060},  {"Brown", 21, 0x201810}, {"Yellow", 0, 0xC0C000},
      {"Yellow", 3, 0x606060}, {"Yellow", 11, 0xFFFF00}, {"YGreen", 23, 0x486030},
      {"Green", 2, 0x80FF80},  {"Green", 14, 0x204020}, {"Cyan", 17, 0x00C0FF},
      {"Cyan", 20, 0x0090C0},  {"Blue", 4, 0xFFFF00},   {"Blue", 16, 0xC0C0C0},
      {"Purple", 2, 0xFFC0FF}, {"Grey", 15, 0x202020},  {"Grey", 9, 0x303030},
  };
  // Goes from label to stored number to theme, so each case checks both the label table and the
  // slot table.
  for (const auto& c : cases)
    EXPECT_EQ(button_theme_for(value_of(c.label)).slots[size_t(c.slot)], rgb(c.colour)) << c.label << " slot "
                                                                                         << c.slot;
}

// The named accessors must read fixed slots of the same table the slot test indexes.
TEST(Themes, ButtonLooksNameTheirSlots) {
  const button_theme& blue = button_theme_for(1);
  EXPECT_EQ(blue.panel_border(), rgb(0x3030C0));
  EXPECT_EQ(blue.separator_line(), rgb(0x3030C0));
  EXPECT_EQ(blue.border(button_look::lit), rgb(0x4040FF));
  EXPECT_EQ(blue.fill(button_look::unlit), rgb(0x000030));
  EXPECT_EQ(blue.text(button_look::pressed), rgb(0xC0C0C0));
  EXPECT_EQ(blue.border(button_look::toggle_pressed_hover), rgb(0x0000C0));
  EXPECT_EQ(blue.fill(button_look::disabled), rgb(0x000020));
  EXPECT_EQ(blue.text(button_look::disabled), rgb(0x606060));
}

// Palettes are looked up by the stored number alone, with no label involved.
TEST(Themes, BackgroundPalettesByStoredValue) {
  struct palette_case {
    int value;
    uint32_t c1, c2, c3;
  };
  const palette_case cases[] = {
      {70, 0x003850, 0x002840, 0x001830},
      {60, 0x005000, 0x003000, 0x002000},
      {40, 0x502010, 0x381810, 0x201008},
      {90, 0x404040, 0x202020, 0x101010},
      {1, 0x000060, 0x000040, 0x000020},
  };
  for (const auto& c : cases) {
    const background_palette& p = background_palette_for(c.value);
    EXPECT_EQ(p.colour1(), rgb(c.c1)) << c.value;
    EXPECT_EQ(p.colour2(), rgb(c.c2)) << c.value;
    EXPECT_EQ(p.colour3(), rgb(c.c3)) << c.value;
  }
}

// Every listed value must be recognised. Numbers between listed ones, negatives and the int limits
// all fall back to the very same object as value 1; addresses are compared, not colours.
TEST(Themes, EveryUnlistedValueGivesBlueAndChecksNoItem) {
  for (const auto& c : colour_choices()) EXPECT_TRUE(is_listed_colour(c.value)) << c.label;
  for (int value : {33, 3, -1, 91, 100, 1000, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(is_listed_colour(value)) << value;
    EXPECT_EQ(&button_theme_for(value), &button_theme_for(1)) << value;
    EXPECT_EQ(&background_palette_for(value), &background_palette_for(1)) << value;
  }
  // 0 is Yellow, a listed value, so it must not collapse into the blue fallback.
  EXPECT_NE(&button_theme_for(0), &button_theme_for(1));
}

TEST(Themes, SelectionFollowsTheStoredNumbers) {
  // 33 is unlisted, so the buttons take blue; 60 selects the palette whose second colour the
  // palette table gives as 0x003000.
  select_themes(33, 60);
  EXPECT_EQ(&current_button_theme(), &button_theme_for(1));
  EXPECT_EQ(current_background_palette().colour2(), rgb(0x003000));
  // "Default Color/Background": yellow buttons on cyan.
  select_themes(0, 70);
  EXPECT_EQ(current_button_theme().panel_border(), rgb(0xC0C000));
  EXPECT_EQ(current_background_palette().colour1(), rgb(0x003850));
}

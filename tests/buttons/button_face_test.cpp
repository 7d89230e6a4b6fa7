/*
 * Checks the window-free side of the buttons: the bevel colours worked out from a fill, the theme
 * slots each button image draws with, how many label characters fit and where a label is centred,
 * and the mouse state machine of image_button_state. Each test calls the functions directly. Label
 * widths come from the fixed-pitch measure, 7 by 13 pixels, so they can be counted by hand. The
 * mouse tests feed events one at a time to a single state object and check the click, state and
 * image after each, so the order of events is part of each case.
 */
#include "buttons/button_face.h"

#include <gtest/gtest.h>

#include "buttons/fixed_pitch.h"

TEST(ButtonFace, BevelColours) {
  struct bevel_case {
    rgb fill;
    rgb light, dark;
  };
  // The expected values fit light = min(255, 48 + c * 3 / 2) and dark = c / 2 for each channel.
  // For example, 138 gives 48 + 207 = 255 exactly, 139 gives 256.5 and is cut to 255, and 139 / 2
  // rounds down to 69.
  const bevel_case cases[] = {
      {rgb(200, 100, 0), rgb(255, 198, 48), rgb(100, 50, 0)},
      {rgb(138, 139, 1), rgb(255, 255, 49), rgb(69, 69, 0)},  // 138 still brightens, 139 saturates
      {rgb(0, 0, 0), rgb(48, 48, 48), rgb(0, 0, 0)},
      {rgb(255, 255, 255), rgb(255, 255, 255), rgb(127, 127, 127)},
  };
  for (const auto& c : cases) {
    const auto b = bevel_for(c.fill);
    EXPECT_EQ(b.light, c.light) << c.fill.value;
    EXPECT_EQ(b.dark, c.dark) << c.fill.value;
  }
}

TEST(ButtonFace, ImageSlots) {
  const auto plain_lit = label_button_styles(false, true);
  // Slot numbers index the theme's colour slots. A hover image adds an outline slot, the normal
  // and disabled images have none, and both pressed images use the sunken bevel.
  EXPECT_EQ(plain_lit[int(button_image::normal)], (button_image_style{3, bevel_mode::raised, std::nullopt, 4}));
  EXPECT_EQ(plain_lit[int(button_image::hover)], (button_image_style{6, bevel_mode::raised, 5, 7}));
  EXPECT_EQ(plain_lit[int(button_image::pressed_hover)], (button_image_style{15, bevel_mode::sunken, 14, 16}));
  EXPECT_EQ(plain_lit[int(button_image::disabled)], (button_image_style{24, bevel_mode::raised, std::nullopt, 25}));
  // The unlit set moves the normal, hover and pressed-hover fills six places on: 3 to 9, 6 to 12
  // and 15 to 21.
  const auto toggle_unlit = label_button_styles(true, false);
  EXPECT_EQ(toggle_unlit[int(button_image::normal)], (button_image_style{9, bevel_mode::raised, std::nullopt, 10}));
  EXPECT_EQ(toggle_unlit[int(button_image::hover)], (button_image_style{12, bevel_mode::raised, 11, 13}));
  EXPECT_EQ(toggle_unlit[int(button_image::pressed)], (button_image_style{18, bevel_mode::sunken, std::nullopt, 19}));
  EXPECT_EQ(toggle_unlit[int(button_image::pressed_hover)], (button_image_style{21, bevel_mode::sunken, 20, 22}));
  // An undefined function key looks disabled but stays clickable.
  EXPECT_EQ(fkey_button_styles(false)[int(button_image::normal)].fill_slot, 24);
  // 24 is the disabled fill and 11 the unlit hover outline from the sets above, while a defined
  // key takes the lit slots 3 and 5.
  EXPECT_EQ(fkey_button_styles(false)[int(button_image::hover)].outline_slot, 11);
  EXPECT_EQ(fkey_button_styles(true)[int(button_image::normal)].fill_slot, 3);
  EXPECT_EQ(fkey_button_styles(true)[int(button_image::hover)].outline_slot, 5);
}

TEST(ButtonFace, LabelFitAndCentre) {
  const auto m = fixed_pitch();
  // A 31-pixel button leaves 29 pixels: four characters of 7.
  EXPECT_EQ(fit_count("Out", 31, m), 3);
  EXPECT_EQ(fit_count("Enter the tower", 31, m), 4);
  EXPECT_EQ(fit_count("Enter", 5, m), 1) << "at least one character";
  EXPECT_EQ(fit_count("", 97, m), 0);
  // Even with room to spare, the count stops at 254.
  EXPECT_EQ(fit_count(std::string(300, 'x'), 100000, m), 254);
  // The label is centred by halving the spare space: (31 - 21) / 2 = 5 across and (31 - 13) / 2 =
  // 9 down.
  EXPECT_EQ(centred_label({21, 13}, 31, 31), (label_spot{5, 9}));
  // A label larger than the box in either direction is placed at 0 rather than at a negative
  // offset.
  EXPECT_EQ(centred_label({40, 13}, 31, 8), (label_spot{0, 0}));
}

TEST(ButtonFace, MouseInNormalMode) {
  image_button_state b;
  struct step {
    button_mouse event;
    bool clicked;
    int state;
    button_image image;
  };
  // Enter, press (the click), release, press again and leave while held.
  const step steps[] = {
      {button_mouse::enter, false, 0, button_image::hover},
      {button_mouse::left_down, true, 1, button_image::pressed_hover},
      {button_mouse::left_up, false, 0, button_image::hover},
      {button_mouse::right_down, false, 0, button_image::hover},
      {button_mouse::left_down, true, 1, button_image::pressed_hover},
      {button_mouse::leave, false, 0, button_image::normal},
      {button_mouse::left_up, false, 0, button_image::normal},
  };
  int clicks = 0;
  // In normal mode only left_down clicks. Right_down changes nothing, and leaving while held lets
  // the button up, after which the release is ignored.
  for (const auto& s : steps) {
    const auto out = b.mouse(s.event);
    clicks += out.clicked;
    EXPECT_EQ(out.clicked, s.clicked) << int(s.event);
    EXPECT_EQ(b.state(), s.state) << int(s.event);
    EXPECT_EQ(b.image(true, true), s.image) << int(s.event);
  }
  EXPECT_EQ(clicks, 2);
  b.mouse(button_mouse::enter);
  EXPECT_EQ(b.image(false, false), button_image::normal) << "no hover image given";
}

TEST(ButtonFace, DisabledAndToggle) {
  image_button_state b;
  b.mouse(button_mouse::enter);
  b.set_enabled(false);
  // While disabled, a left press neither clicks nor changes the state.
  EXPECT_EQ(b.mouse(button_mouse::left_down).clicked, false);
  EXPECT_EQ(b.image(true, true), button_image::disabled);
  b.set_enabled(true);
  EXPECT_EQ(b.image(true, true), button_image::normal) << "the mouse over it is forgotten";

  image_button_state t;
  t.set_toggle_mode(true);
  // In toggle mode a right press clicks as well, and each press flips the state between 0 and 1.
  EXPECT_TRUE(t.mouse(button_mouse::right_down).clicked);
  EXPECT_EQ(t.state(), 1);
  EXPECT_TRUE(t.mouse(button_mouse::left_down).clicked);
  EXPECT_EQ(t.state(), 0);
  t.mouse(button_mouse::left_down);
  t.mouse(button_mouse::leave);
  EXPECT_EQ(t.state(), 1) << "leaving keeps a toggled button down";
}

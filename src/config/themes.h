// The client's colour schemes: nine button colour themes (26 colours each)
// and nine background palettes (3 colours each), both chosen by the number a
// profile stores, and the labels of the menus that choose them.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/colour.h"

// The eight appearances of an owner-drawn button; each has a border, a fill
// and a text colour.
enum class button_look { lit, lit_hover, unlit, unlit_hover, pressed, toggle_pressed, toggle_pressed_hover, disabled };

struct button_theme {
  static constexpr int slot_count = 26;
  // Slot 0 the panel border, slot 1 the separator lines, then border, fill
  // and text for each look in the order of button_look.
  std::array<rgb, slot_count> slots;

  constexpr rgb panel_border() const { return slots[0]; }
  constexpr rgb separator_line() const { return slots[1]; }
  constexpr rgb border(button_look look) const { return slots[2 + 3 * int(look)]; }
  constexpr rgb fill(button_look look) const { return slots[3 + 3 * int(look)]; }
  constexpr rgb text(button_look look) const { return slots[4 + 3 * int(look)]; }
};

struct background_palette {
  // Lightest first.
  std::array<rgb, 3> colours;

  constexpr rgb colour1() const { return colours[0]; }
  constexpr rgb colour2() const { return colours[1]; }
  constexpr rgb colour3() const { return colours[2]; }
};

// A menu entry and the number it stores.
struct theme_choice {
  std::string_view label;
  int value;
};

// "Button Colors" and "Background Colors": the same nine entries, in menu
// order (Red 2, Brown 40, Yellow 0, YGreen 50, Green 60, Cyan 70, Blue 1,
// Purple 80, Grey 90).
std::span<const theme_choice> colour_choices();
// "Background Styles": None 0, Solid 1, Maze1 2, Maze2 3, Bubbles 4.
std::span<const theme_choice> background_style_choices();
// "Font Colors", in menu order.
std::span<const theme_choice> font_colour_choices();

// Whether a stored colour number is one of the nine a menu item carries;
// other numbers work (as Blue) but check no item.
bool is_listed_colour(int value);

// The theme or palette for a stored number: every number outside the nine
// listed ones (negative, in between, above 90) gives Blue.
const button_theme& button_theme_for(int value);
const background_palette& background_palette_for(int value);

// The selections every painter reads at paint time. Until the first call
// they are the defaults: Yellow buttons, Cyan background.
void select_themes(int button_value, int background_value);
const button_theme& current_button_theme();
const background_palette& current_background_palette();

// The high-contrast look (black, white and yellow, strong borders): while
// it is on, the painters read its theme and its black background instead
// of the chosen ones, which stay chosen for when it goes off again.
void select_high_contrast(bool on);
bool high_contrast_selected();
const button_theme& high_contrast_button_theme();
const background_palette& high_contrast_background_palette();

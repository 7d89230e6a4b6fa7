// The rules of the three button groups, apart from the windows: the fixed
// keypad of direction buttons and what "dirs" does to it, the server-defined
// hint buttons (tags b1..b12, "bclear") and their column, and the function-key
// row (tags bf1..bf8) with the two-line wrap of each key's description.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "buttons/text_metrics.h"

struct button_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const button_rect&) const = default;
};

// Labels and commands are kept to this many characters.
inline constexpr size_t max_button_text = 400;

// ---- Direction buttons ------------------------------------------------------------

struct direction_button {
  std::string_view label;
  std::string_view command;
  button_rect place;  // relative to the group's corner
  int exit_bit;       // 0: "Out", always lit
};
inline constexpr int direction_button_count = 11;
inline constexpr int direction_group_width = 97;
inline constexpr int direction_group_height = 130;
// Down, up, then the keypad rows from the northwest: NW N NE / W Out E / SW S SE.
const std::array<direction_button, direction_button_count>& direction_buttons();

// What a "dirs" payload asks of the keypad: "on" enables all buttons, "off"
// disables them (anything else leaves them), and an exits word after it
// relights them.
struct dirs_request {
  std::optional<bool> enable;
  std::optional<int> exit_mask;
  bool operator==(const dirs_request&) const = default;
};
dirs_request read_dirs(std::string_view payload);
// Lit flags by button for an exit mask; "Out" stays lit.
std::array<bool, direction_button_count> lit_directions(int exit_mask);

// ---- Hint buttons -----------------------------------------------------------------

inline constexpr int hint_button_count = 12;
inline constexpr int hint_button_width = 97;
inline constexpr int hint_button_height = 26;

// The button number of a tag "b1".."b12"; nothing for other numbers, for a
// name without digits and for "b5t"-style names.
std::optional<int> hint_tag_number(std::string_view tag_name);

// A hint tag's payload: the label line, then after a line feed the command.
// Without a command the button is emptied (no label, disabled, unlit).
struct hint_definition {
  std::string label;
  std::string command;
  bool defined() const { return !command.empty(); }
  bool operator==(const hint_definition&) const = default;
};
hint_definition read_hint(std::string_view payload);

// The column: a defined (enabled) button is placed 33 pixels below the one
// before it, with 16 pixels more before the first and before every run that
// follows an empty slot. Nothing for hidden buttons.
std::array<std::optional<button_rect>, hint_button_count> hint_positions(
    int group_x, int group_y, const std::array<bool, hint_button_count>& enabled);

// ---- Function keys ------------------------------------------------------------------

inline constexpr int fkey_count = 8;

// The key number of a tag "bf1".."bf8"; nothing otherwise.
std::optional<int> fkey_tag_number(std::string_view tag_name);

// "f01".."f08" and "F1".."F8".
std::string fkey_command(int number);
std::string fkey_label(int number);

// A key's payload: leading line feeds skipped, then the first line is the
// description. Nothing: the key is cleared.
std::optional<std::string> read_fkey(std::string_view payload);

// Eight squares along the group's top, three pixels apart.
std::array<button_rect, fkey_count> fkey_positions(int group_x, int group_y, int group_height);
int fkey_group_width(int height);

// The description on two lines of a key `width` wide. A first word too long
// for the key is cut and the second line starts at the next word; otherwise
// the first line breaks after the last whole word that fits. Tabs and line
// feeds show as blanks.
struct wrapped_description {
  std::string line1;
  std::string line2;
  bool operator==(const wrapped_description&) const = default;
};
wrapped_description wrap_description(std::string_view description, int width, const text_measure& measure);

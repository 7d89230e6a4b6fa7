// What the input line's special keys mean, apart from the toolkit's key
// codes: keypad walking and the function-key aliases.
#pragma once

#include <string>
#include <string_view>

// The keypad keys with Num Lock off, plus the Clear key, which walking uses.
enum class pad_key { home, up, page_up, left, begin, right, end, down, page_down, clear, add, subtract };

// The movement command a keypad key sends when keypad walking is on.
std::string_view walking_command(pad_key key);

// The word function key `number` (1 to 12) sends while logged in: "f01" to
// "f12", "c" in front with Control or Meta, otherwise "s" with Shift. Empty
// when the key is not an alias: a number out of range, or Alt held (Alt
// combinations belong to the desktop).
std::string function_key_alias(int number, bool control_or_meta, bool shift, bool alt);

// What the main frame does for one of the input line's Control shortcuts.
enum class frame_action {
  none,
  flip_automap,
  toggle_popup,    // argument: popup window 1 to 10
  flip_feature,    // argument: the Control Shift digit 2 to 9
  font_size,       // argument: +1 or -1
  channel_height,  // argument: +1 or -1
  input_height,    // argument: +1 or -1
  map_size,        // argument: +1 or -1
  send_abort,
  find,  // the main window's find bar
  channel_tab,     // argument: +1 the next channel tab, -1 the one before
  close_popup,     // the popup window opened last that is still open
  channel_window,  // the tabbed channel window shown or hidden
};

struct shortcut {
  frame_action action = frame_action::none;
  int argument = 0;
  bool operator==(const shortcut&) const = default;
};

// The two stages a key passes: the key-down stage sees key codes (letters in
// upper case, digits, the keypad's own codes), the character stage sees the
// character the key typed. Each stage knows some shortcuts the other misses
// on one platform or keyboard, so both are asked, and the first that knows
// the key consumes it.
enum class key_stage { key_down, character };

// The keypad's "+" and "-", whatever code the toolkit gives them.
inline constexpr int key_pad_add = -1;
inline constexpr int key_pad_subtract = -2;
// Tab as the key-down stage sees it (the toolkit's code is ASCII's).
inline constexpr int key_tab = 9;

// The shortcut of a key pressed with Control held; none for other keys.
shortcut control_shortcut(key_stage stage, int key, bool shift);

// Character codes of Control and a letter, as the character stage sees them.
constexpr int control_code(char letter) { return letter - 'A' + 1; }

// ---- the size steps the shortcuts and menus share

// The text font's next point size, or nothing when it stays: never below 3.
int next_font_size(int size, int step);
// The input line's height in pixels: steps of 12, at least 24.
int next_input_height(int height, int step);
// The channel window's share of the text area in percent: steps of 5, at
// most 80; below 15 a step down lands on 10.
int next_channel_height(int percent, int step);

/*
 * Checks the pure key mappings behind the input line. Keypad keys map to walking commands,
 * function keys with modifiers map to alias words, and Control shortcuts map to frame actions with
 * an argument. The size step functions are checked for the font, the input height and the channel
 * window height. Each test runs a table of inputs and expected results, naming the failing row in
 * the message.
 */
#include "input/input_keys.h"

#include <gtest/gtest.h>

// Both keypad centre keys, begin and clear, give the same scan command, and the keypad plus and
// minus climb up and down.
TEST(input_keys, KeypadWalkingTable) {
  const std::pair<pad_key, const char*> rows[] = {
      {pad_key::home, "northwest"}, {pad_key::up, "north"},   {pad_key::page_up, "northeast"},
      {pad_key::left, "west"},      {pad_key::right, "east"}, {pad_key::end, "southwest"},
      {pad_key::down, "south"},     {pad_key::page_down, "southeast"},
      {pad_key::begin, "scan -bk"}, {pad_key::clear, "scan -bk"},
      {pad_key::add, "up"},         {pad_key::subtract, "down"},
  };
  for (const auto& [key, command] : rows) EXPECT_EQ(walking_command(key), command) << command;
}

TEST(input_keys, FunctionKeyAliases) {
  struct row {
    int number;
    bool control, shift, alt;
    const char* word;
  };
  // Shift adds an s prefix and Control a c prefix; when both are held the result is the Control
  // word. Any Alt gives an empty word, and so do the numbers 0 and 13. Numbers are written with
  // two digits, as in f01.
  const row rows[] = {
      {1, false, false, false, "f01"},  {5, false, true, false, "sf05"}, {5, true, false, false, "cf05"},
      {5, true, true, false, "cf05"},   {12, false, false, false, "f12"}, {5, false, false, true, ""},
      {5, true, false, true, ""},       {0, false, false, false, ""},    {13, false, false, false, ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(function_key_alias(r.number, r.control, r.shift, r.alt), r.word)
        << r.number << " control " << r.control << " shift " << r.shift << " alt " << r.alt;
}

TEST(input_keys, ControlShortcutTable) {
  using fa = frame_action;
  struct row {
    key_stage stage;
    int key;
    bool shift;
    shortcut expected;
  };
  // A shortcut is looked for in two stages. One is the key-down event, carrying a key code; the
  // other is the character event, carrying the typed character. The table checks which stage
  // recognises each key, and an empty shortcut leaves the key to the line.
  const key_stage down = key_stage::key_down, chr = key_stage::character;
  // Control with the digit 0 toggles popup 10. With Shift, digits 2 to 9 flip features of the same
  // number, while 1 flips the automap like M. Control-P as a character flips feature 3.
  const row rows[] = {
      // "+" steps the font with or without Shift; "=" and the keypad keep
      // Shift for the channel window.
      {down, '+', false, {fa::font_size, +1}},
      {down, '+', true, {fa::font_size, +1}},
      {chr, '+', true, {fa::font_size, +1}},
      {chr, '=', false, {fa::font_size, +1}},
      {chr, '=', true, {fa::channel_height, +1}},
      {down, key_pad_add, true, {fa::channel_height, +1}},
      {down, '-', false, {fa::font_size, -1}},
      {chr, '_', true, {fa::channel_height, -1}},
      {down, key_pad_subtract, false, {fa::font_size, -1}},
      // Brackets: the map, or with Shift (braces in the character stage)
      // the input line.
      {down, ']', false, {fa::map_size, +1}},
      {down, '[', true, {fa::input_height, -1}},
      {chr, '[', false, {fa::map_size, -1}},
      {chr, '}', true, {fa::input_height, +1}},
      {chr, '{', false, {fa::input_height, -1}},
      // Letters and digits are key codes of the first stage.
      {down, 'M', false, {fa::flip_automap, 0}},
      {down, '3', false, {fa::toggle_popup, 3}},
      {down, '0', false, {fa::toggle_popup, 10}},
      {down, '1', true, {fa::flip_automap, 0}},
      {down, '3', true, {fa::flip_feature, 3}},
      {down, '9', true, {fa::flip_feature, 9}},
      {chr, 'M', false, {}},
      {chr, '3', false, {}},
      // Control characters of the second stage.
      {chr, control_code('P'), false, {fa::flip_feature, 3}},
      {chr, '\\', false, {fa::send_abort, 0}},
      {chr, 28, false, {fa::send_abort, 0}},
      {down, control_code('P'), false, {}},
      {down, 'C', false, {}},
      {chr, 'x', false, {}},
      // Control+F: the find bar, in either stage.
      {down, 'F', false, {fa::find, 0}},
      {chr, control_code('F'), false, {fa::find, 0}},
      // The text windows: channel tabs forward and back, the newest popup
      // closed, the channel window on and off; without Shift the letters
      // stay the line's.
      {down, key_tab, false, {fa::channel_tab, +1}},
      {down, key_tab, true, {fa::channel_tab, -1}},
      {down, 'W', true, {fa::close_popup, 0}},
      {down, 'N', true, {fa::channel_window, 0}},
      {down, 'W', false, {}},
      {down, 'N', false, {}},
      {chr, key_tab, false, {}},
  };
  // The action is printed as an int so a wrong row shows both numbers of the shortcut it got.
  for (const row& r : rows) {
    const shortcut got = control_shortcut(r.stage, r.key, r.shift);
    EXPECT_EQ(got, r.expected) << "stage " << int(r.stage) << " key " << r.key << " shift " << r.shift
                               << ": got " << int(got.action) << "/" << got.argument;
  }
}

TEST(input_keys, SizeSteps) {
  struct row {
    int (*step)(int, int);
    int from, direction, to;
  };
  // Font size moves by 1 and going down stops at 3, so 2 going down becomes 3. Input height moves
  // by 12, and 30 going down snaps to 24. Channel height moves by 5 (20 down to 15), while 78
  // going up gives 80 and both 15 and 12 going down give 10.
  const row rows[] = {
      {next_font_size, 10, +1, 11}, {next_font_size, 4, -1, 3},   {next_font_size, 3, -1, 3},
      {next_font_size, 2, -1, 3},   {next_input_height, 48, +1, 60}, {next_input_height, 36, -1, 24},
      {next_input_height, 30, -1, 24}, {next_channel_height, 25, +1, 30}, {next_channel_height, 78, +1, 80},
      {next_channel_height, 20, -1, 15}, {next_channel_height, 15, -1, 10}, {next_channel_height, 12, -1, 10},
  };
  for (const row& r : rows) EXPECT_EQ(r.step(r.from, r.direction), r.to) << r.from << " " << r.direction;
}

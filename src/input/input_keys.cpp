#include "input/input_keys.h"

#include <algorithm>
#include <cstdio>

std::string_view walking_command(pad_key key) {
  switch (key) {
    case pad_key::home: return "northwest";
    case pad_key::up: return "north";
    case pad_key::page_up: return "northeast";
    case pad_key::left: return "west";
    case pad_key::right: return "east";
    case pad_key::end: return "southwest";
    case pad_key::down: return "south";
    case pad_key::page_down: return "southeast";
    case pad_key::begin:
    case pad_key::clear: return "scan -bk";
    case pad_key::add: return "up";
    case pad_key::subtract: return "down";
  }
  return {};
}

std::string function_key_alias(int number, bool control_or_meta, bool shift, bool alt) {
  if (alt || number < 1 || number > 12) return {};
  char word[8];
  std::snprintf(word, sizeof word, "%sf%02d", control_or_meta ? "c" : shift ? "s" : "", number);
  return word;
}

shortcut control_shortcut(key_stage stage, int key, bool shift) {
  const int up = +1, down = -1;
  // "+" is a shifted key on many keyboards, so it steps the font with or
  // without Shift; the channel height keeps Shift with "=" and the keypad.
  switch (key) {
    case '+': return {frame_action::font_size, up};
    case '=':
    case key_pad_add: return {shift ? frame_action::channel_height : frame_action::font_size, up};
    case '-':
    case '_':
    case key_pad_subtract: return {shift ? frame_action::channel_height : frame_action::font_size, down};
    case '[':
    case ']':
      // Shifted brackets arrive as braces in the character stage.
      if (stage == key_stage::key_down && shift) return {frame_action::input_height, key == ']' ? up : down};
      return {frame_action::map_size, key == ']' ? up : down};
    case '{':
    case '}': return {frame_action::input_height, key == '}' ? up : down};
    default: break;
  }
  if (stage == key_stage::key_down) {
    if (key == 'M') return {frame_action::flip_automap, 0};
    if (key == 'F') return {frame_action::find, 0};
    // The text windows from the keyboard while typing stays in the input
    // line. Control+Tab leaves the line in the toolkit's own use, so it is
    // taken before that; the letters need Shift, as Control and a letter
    // alone edit the line.
    if (key == key_tab) return {frame_action::channel_tab, shift ? -1 : +1};
    if (shift && key == 'W') return {frame_action::close_popup, 0};
    if (shift && key == 'N') return {frame_action::channel_window, 0};
    if (key >= '0' && key <= '9') {
      const int n = key - '0';
      if (!shift) return {frame_action::toggle_popup, n == 0 ? 10 : n};
      if (n == 1) return {frame_action::flip_automap, 0};
      return {frame_action::flip_feature, n};  // 0 and 6 are flips of nothing
    }
  } else {
    if (key == control_code('P')) return {frame_action::flip_feature, 3};  // the hit-point bar
    if (key == control_code('F')) return {frame_action::find, 0};
    if (key == '\\' || key == 28) return {frame_action::send_abort, 0};
  }
  return {};
}

int next_font_size(int size, int step) {
  if (step > 0) return size + 1;
  return size <= 3 ? 3 : size - 1;
}

int next_input_height(int height, int step) { return step > 0 ? height + 12 : std::max(24, height - 12); }

int next_channel_height(int percent, int step) {
  if (step > 0) return std::min(80, percent + 5);
  return percent >= 15 ? percent - 5 : 10;
}

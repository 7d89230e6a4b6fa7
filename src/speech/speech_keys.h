// The keys that speak, and the words of "//speak" that do the same, so a
// player's own key binding can put any read-out on any key.
#pragma once

#include <string_view>

enum class speech_action {
  none,
  mode,            // screen reader mode on or off
  points,          // health, mana and moves
  experience,
  enemy,
  place,           // area, exits and time of day
  group,
  last_lines,      // the main window's last `count` lines
  review_previous_line,
  review_next_line,
  review_previous_word,
  review_next_word,
  review_top,
  review_bottom,
  review_copy,     // the review cursor's line to the clipboard
  channel_lines,   // the channel window's shown tab's last lines
  popup_lines,     // the last lines of the popup window that took text last
  faster,
  slower,
};

struct speech_key {
  speech_action action = speech_action::none;
  int count = 0;  // lines, for last_lines
  bool operator==(const speech_key&) const = default;
};

// The key's action by its name as a key binding names it ("Ctrl+Alt+H",
// "Alt+3"); none for a key that does not speak.
speech_key speech_key_for(std::string_view key_name);
// "//speak WHAT [N]": the action a line names; none when it is no such line.
// `is_speak` says whether the line was a "//speak" line at all.
speech_key speech_command(std::string_view line, bool& is_speak);
// The lines a channel or popup read-out says.
inline constexpr int window_lines_spoken = 5;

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

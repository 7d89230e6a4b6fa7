/*
 * Implements the helpers the rule types rely on: reading and naming highlight colours, applying a
 * look to a text style, listing groups, putting key names in canonical form, reducing a character
 * name to file-name characters and putting captures into commands. The functions share no state;
 * parse_look and look_name share colour_names, so each colour code is the word at its offset from
 * 0x31.
 */
#include "scripting/script_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Order matters: the word at index i is colour code 0x31 + i, both when parsing and when naming.
constexpr std::array<std::string_view, 7> colour_names = {"red", "green", "yellow", "blue", "magenta", "cyan", "white"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The flags are replaced, not combined, and background wins over bright, so a bright background
// look gives only reverse; an empty look returns `base` unchanged.
text_style apply_look(text_style base, const text_look& look) {
  if (look.colour) base.code = look.colour;
  if (look.background) base.flags = attr::reverse;
  else if (look.bright) base.flags = attr::bright;
  else if (look.colour) base.flags = attr::normal;
  return base;
}

// Words are split on single spaces, so doubled spaces give empty words that are skipped. Any
// unknown word rejects the whole text and leaves `look` as it was; a later colour word overrides
// an earlier one. Example: "Bright  CYAN on" gives bright, colour 0x31 + 5 = 0x36 and background;
// empty text gives an empty look and true.
bool parse_look(std::string_view text, text_look& look) {
  text_look out;
  size_t at = 0;
  while (at < text.size()) {
    // With no space left, find gives npos and min clamps it to the end, so `at` becomes size + 1
    // and the loop ends after the last word.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = lower(text.substr(at, end - at));
    at = end + 1;
    if (word.empty()) continue;
    if (word == "bright") {
      out.bright = true;
    } else if (word == "background" || word == "on" || word == "reverse") {
      out.background = true;
    } else {
      const auto found = std::find(colour_names.begin(), colour_names.end(), word);
      if (found == colour_names.end()) return false;
      out.colour = 0x31 + int(found - colour_names.begin());
    }
  }
  look = out;
  return true;
}

std::string look_name(const text_look& look) {
  std::string out;
  if (look.bright) out += "bright";
  // A code outside 0x31..0x37 is left out, so the name holds only words parse_look reads back;
  // {0x33, bright} gives "bright yellow".
  if (look.colour >= 0x31 && look.colour <= 0x37) {
    if (!out.empty()) out += ' ';
    out += colour_names[size_t(look.colour - 0x31)];
  }
  if (look.background) out += out.empty() ? "background" : " background";
  return out;
}

std::vector<std::string> script_set::groups() const {
  // Starting from groups_off keeps a switched-off group listed even when no rule names it; the set
  // removes duplicates and sorts.
  std::set<std::string> all(groups_off.begin(), groups_off.end());
  for (const auto& r : aliases) all.insert(r.group);
  for (const auto& r : triggers) all.insert(r.group);
  for (const auto& r : highlights) all.insert(r.group);
  for (const auto& r : timers) all.insert(r.group);
  for (const auto& r : keys) all.insert(r.group);
  return {all.begin(), all.end()};
}

std::string normalise_key_name(std::string_view given) {
  // "KP_+" names the keypad's plus, which is also the separator.
  std::string spelled(given);
  // Case-insensitive: "Shift+kp_+" becomes "Shift+kp_add" before splitting, which then gives
  // "Shift+KP_Add".
  if (lower(spelled).ends_with("kp_+")) spelled.replace(spelled.size() - 1, 1, "add");
  const std::string_view text = spelled;
  bool ctrl = false, alt = false, shift = false;
  std::string key;
  size_t at = 0;
  // Using <= lets a trailing "+" yield an empty last part, so "Ctrl+" and empty input both return
  // empty.
  while (at <= text.size()) {
    const size_t end = std::min(text.find('+', at), text.size());
    const std::string part = lower(text.substr(at, end - at));
    at = end + 1;
    if (part.empty()) return {};
    // Anything after the key, even a modifier, is rejected ("A+Ctrl"); a repeated modifier
    // ("ctrl+ctrl+a") is accepted.
    if (!key.empty()) return {};  // something after the key
    if (part == "ctrl" || part == "control") ctrl = true;
    else if (part == "alt" || part == "meta") alt = true;
    else if (part == "shift") shift = true;
    else key = part;
    if (end == text.size()) break;
  }
  if (key.empty()) return {};
  std::string name;
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    name = std::string(1, char(std::toupper(static_cast<unsigned char>(key[0]))));
  } else if (key[0] == 'f' && key.size() <= 3 && std::all_of(key.begin() + 1, key.end(), ::isdigit) && key.size() > 1) {
    const int n = std::stoi(key.substr(1));
    if (n < 1 || n > 12) return {};
    name = "F" + std::to_string(n);
  } else if (key.starts_with("kp_") || key.starts_with("kp")) {
    // Takes "kp" with or without the underscore: "kp8" and "kp_8" both give "KP_8"; multi-digit or
    // unknown rests are rejected.
    std::string rest = key.substr(key[2] == '_' ? 3 : 2);
    static const std::map<std::string, std::string> pad = {
        {"add", "Add"},           {"subtract", "Subtract"}, {"-", "Subtract"}, {"multiply", "Multiply"},
        {"*", "Multiply"}, {"divide", "Divide"}, {"/", "Divide"}, {"enter", "Enter"}, {"decimal", "Decimal"}};
    if (rest.size() == 1 && std::isdigit(static_cast<unsigned char>(rest[0]))) name = "KP_" + rest;
    else if (auto f = pad.find(rest); f != pad.end()) name = "KP_" + f->second;
    else return {};
  } else {
    static const std::map<std::string, std::string> named = {
        {"home", "Home"},   {"end", "End"},       {"pageup", "PageUp"}, {"pagedown", "PageDown"},
        {"up", "Up"},       {"down", "Down"},     {"left", "Left"},     {"right", "Right"},
        {"insert", "Insert"}, {"delete", "Delete"}, {"tab", "Tab"},     {"escape", "Escape"},
        {"space", "Space"}, {"backspace", "Backspace"}, {"enter", "Enter"}};
    const auto f = named.find(key);
    if (f == named.end()) return {};
    name = f->second;
  }
  std::string out;
  // Modifiers come out in Ctrl, Alt, Shift order whatever order they were typed in.
  if (ctrl) out += "Ctrl+";
  if (alt) out += "Alt+";
  if (shift) out += "Shift+";
  return out + name;
}

std::string file_name_part(std::string_view name) {
  std::string out;
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

// A single left-to-right pass: text put in is not scanned again, so "$1" inside a capture stays
// literal. A digit past the captures gives nothing, and only one digit is read, so "$10" is
// capture 1 followed by "0". Example: "say $1 $$5 $x" with captures {"hi there", "hi"} gives "say
// hi $5 $x".
std::string substitute(std::string_view commands, const std::vector<std::string_view>& captures,
                       std::string_view rest) {
  std::string out;
  out.reserve(commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    const char c = commands[i];
    if (c != '$' || i + 1 == commands.size()) {
      out += c;
      continue;
    }
    const char n = commands[i + 1];
    if (n >= '0' && n <= '9') {
      const size_t k = size_t(n - '0');
      if (k < captures.size()) out += captures[k];
      ++i;
    } else if (n == '*') {
      out += rest;
      ++i;
    } else if (n == '$') {
      out += '$';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

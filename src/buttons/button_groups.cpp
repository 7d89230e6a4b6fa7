/*
 * Reads the tag names and payloads of the three button groups and lays the groups out. Direction
 * buttons come from one fixed table and are lit from an exit mask carried by a "dirs" payload.
 * Hint and function-key tags are recognised by prefix and number, their payloads split into label
 * and command or a description, and their rectangles computed from the group corner.
 * wrap_description uses fit_count with the caller's measure to break a description over two lines.
 */
#include "buttons/button_groups.h"

#include <algorithm>
#include <cstdio>

#include "automap/map_model.h"
#include "buttons/button_face.h"
#include "common/words.h"

const std::array<direction_button, direction_button_count>& direction_buttons() {
  // Built on the first call and shared by every later one.
  static const std::array<direction_button, direction_button_count> buttons = {{
      {"Dn", "down", {0, 0, 48, 31}, map_exit::down},
      {"Up", "up", {49, 0, 48, 31}, map_exit::up},
      {"NW", "nwest", {0, 33, 31, 31}, map_exit::northwest},
      {"N", "north", {33, 33, 31, 31}, map_exit::north},
      {"NE", "neast", {66, 33, 31, 31}, map_exit::northeast},
      {"W", "west", {0, 66, 31, 31}, map_exit::west},
      {"Out", "out", {33, 66, 31, 31}, 0},
      {"E", "east", {66, 66, 31, 31}, map_exit::east},
      {"SW", "swest", {0, 99, 31, 31}, map_exit::southwest},
      {"S", "south", {33, 99, 31, 31}, map_exit::south},
      {"SE", "seast", {66, 99, 31, 31}, map_exit::southeast},
  }};
  return buttons;
}

dirs_request read_dirs(std::string_view payload) {
  dirs_request r;
  if (word_match(payload, "on")) r.enable = true;
  else if (word_match(payload, "off")) r.enable = false;
  // The same reading as the map's: a payload with an exits word sets the mask.
  if (!next_word(payload).empty()) r.exit_mask = exit_mask_from_dirs(payload);
  return r;
}

std::array<bool, direction_button_count> lit_directions(int exit_mask) {
  std::array<bool, direction_button_count> lit{};
  const auto& buttons = direction_buttons();
  // Example: a mask with only the north bit lights N and Out and leaves the other nine unlit.
  for (size_t i = 0; i < buttons.size(); ++i) lit[i] = buttons[i].exit_bit == 0 || (exit_mask & buttons[i].exit_bit) != 0;
  return lit;
}

namespace {

// The number right after `prefix` in a tag name, and the rest of the name.
// Digits only: a tag name carries no sign or blank.
std::optional<std::pair<int, std::string_view>> tag_number(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  size_t i = prefix.size();
  int n = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
    n = std::min(n * 10 + (name[i] - '0'), 1000);  // anything this big is out of range anyway
    ++i;
  }
  // No digit right after the prefix gives nothing, so "b" and "bclear" are no hint number, and
  // "bf3" under prefix "b" is not one either.
  if (i == prefix.size()) return std::nullopt;
  return std::pair{n, name.substr(i)};
}

std::string capped(std::string_view s) { return std::string(s.substr(0, max_button_text)); }

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// At most 256 characters, tabs and line feeds shown as blanks.
std::string shown_line(std::string_view s) {
  std::string line(s.substr(0, 256));
  for (char& c : line)
    if (c == '\t' || c == '\n') c = ' ';
  return line;
}

}  // namespace

std::optional<int> hint_tag_number(std::string_view tag_name) {
  const auto n = tag_number(tag_name, "b");
  if (!n || n->first < 1 || n->first > hint_button_count) return std::nullopt;
  if (!n->second.empty() && n->second.front() == 't') return std::nullopt;
  return n->first;
}

hint_definition read_hint(std::string_view payload) {
  const size_t lf = payload.find('\n');
  // The label is everything before the first line feed and the command everything after it, later
  // line feeds included; no line feed or nothing after it gives the empty, undefined definition.
  if (lf == std::string_view::npos || lf + 1 == payload.size()) return {};
  return {capped(payload.substr(0, lf)), capped(payload.substr(lf + 1))};
}

std::array<std::optional<button_rect>, hint_button_count> hint_positions(
    int group_x, int group_y, const std::array<bool, hint_button_count>& enabled) {
  std::array<std::optional<button_rect>, hint_button_count> out;
  int y = group_y;
  bool previous = false;
  for (size_t i = 0; i < enabled.size(); ++i) {
    // Example: enabled {yes, yes, no, yes} from group_y 0 places buttons at 16, 49, then 98 after
    // the gap.
    if (enabled[i] && !previous) y += 16;
    previous = enabled[i];
    if (!enabled[i]) continue;
    out[i] = button_rect{group_x, y, hint_button_width, hint_button_height};
    y += 33;
  }
  return out;
}

std::optional<int> fkey_tag_number(std::string_view tag_name) {
  const auto n = tag_number(tag_name, "bf");
  if (!n || n->first < 1 || n->first > fkey_count) return std::nullopt;
  return n->first;
}

std::string fkey_command(int number) {
  char buf[16];
  // Two digits with a leading zero: key 3 gives "f03".
  std::snprintf(buf, sizeof buf, "f%02d", number);
  return buf;
}

std::string fkey_label(int number) { return "F" + std::to_string(number); }

std::optional<std::string> read_fkey(std::string_view payload) {
  while (!payload.empty() && payload.front() == '\n') payload.remove_prefix(1);
  if (payload.empty()) return std::nullopt;
  return capped(payload.substr(0, payload.find('\n')));
}

std::array<button_rect, fkey_count> fkey_positions(int group_x, int group_y, int group_height) {
  // Example: a group 30 high gives 25-pixel keys at x + 3, x + 31, and so on 28 apart; the last
  // ends at x + 224, inside fkey_group_width(30) = 230.
  const int side = group_height >= 6 ? group_height - 5 : 1;
  std::array<button_rect, fkey_count> out;
  for (int i = 0; i < fkey_count; ++i) out[size_t(i)] = {group_x + 3 + i * (side + 3), group_y + 3, side, side};
  return out;
}

int fkey_group_width(int height) { return 8 * height - 10; }

wrapped_description wrap_description(std::string_view d, int width, const text_measure& measure) {
  wrapped_description out;
  if (d.empty()) return out;
  // i is how many characters fit on the first line.
  size_t i = size_t(fit_count(d, width, measure));
  size_t first_end = 0;
  while (first_end < d.size() && !is_separator(d[first_end])) ++first_end;
  size_t line2_start;
  // i falls inside the first word, so the word is cut at i and the second line begins at the
  // separator after it.
  if (i < first_end) {
    // A word longer than the key: show what fits, drop the rest of it.
    line2_start = first_end;
  } else if (i == d.size()) {
    out.line1 = shown_line(d);
    return out;
  } else {
    // Back from i to a separator, then back over separators so the first line has no trailing
    // blank. Example: "go north now" with 9 fitting gives line1 "go north" and, after the skipped
    // blank, line2 "now".
    size_t j = i;
    while (j > 0 && d[j] != ' ' && d[j] != '\t' && d[j] != '\n') --j;
    while (j > 0 && is_separator(d[j - 1])) --j;
    i = j;
    line2_start = i;
  }
  out.line1 = shown_line(d.substr(0, i));
  std::string_view rest = d.substr(std::min(line2_start, d.size()));
  while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  // The second line gets the same fit test on what remains, with leading separators dropped.
  int k = fit_count(rest, width, measure);
  std::string line2 = shown_line(rest.substr(0, size_t(k)));
  // A blank among the last three characters ends the line there, so a word
  // cut by the edge is not shown as a stub.
  for (int step = 0; step < 3 && k > 1; ++step, --k)
    if (size_t(k - 1) < line2.size() && line2[size_t(k - 1)] == ' ') line2.resize(size_t(k - 1));
  out.line2 = std::move(line2);
  return out;
}

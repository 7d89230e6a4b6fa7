/*
 * Implements the toolkit-free rules for the server's popup windows: parsing a "window_create"
 * payload, turning a character size into pixels, clamping a stored record onto the screen, the
 * counting order of windows, the "&Windows" menu ids and the button row's geometry. popup_order
 * and windows_menu_items know windows only by the integer ids the caller gives them.
 */
#include "windows/popup_rules.h"

#include <algorithm>

#include "common/words.h"

namespace {

// Only the word's capital letters are lowered, so the flag must be written in lower case;
// "NoScroll" then matches "noscroll".
bool flag_is(std::string_view word, std::string_view flag) {
  if (word.size() != flag.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i] >= 'A' && word[i] <= 'Z' ? char(word[i] - 'A' + 'a') : word[i];
    if (c != flag[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<popup_definition> read_window_create(std::string_view payload) {
  std::string_view lines[5];
  // The first four lines must each end in a line feed; the fifth runs to the next line feed or to
  // the end, so a payload without a final line feed is still read.
  for (int i = 0; i < 4; ++i) {
    const size_t end = payload.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    lines[i] = payload.substr(0, end);
    payload.remove_prefix(end + 1);
  }
  lines[4] = payload.substr(0, payload.find('\n'));
  for (std::string_view& line : lines) line = line.substr(0, popup_line_limit);

  popup_definition d;
  d.name.assign(lines[0]);
  d.title.assign(lines[1]);
  d.columns = leading_number(lines[2]);
  // The second number; a missing one reads as 0.
  size_t at = lines[2].find_first_not_of(" \t");
  // Skips the first word of the size line. With no whitespace after it, as in "80", rows stay 0,
  // and an empty line also gives 0. For "80 24" `at` becomes 2 and the number is read from " 24".
  at = lines[2].find_first_of(" \t\n", at == std::string_view::npos ? lines[2].size() : at);
  d.rows = at == std::string_view::npos ? 0 : leading_number(lines[2].substr(at));
  d.open_command.assign(lines[3].substr(0, popup_command_limit));
  std::string_view flags = lines[4];
  // Flags are words split by whitespace; unknown words are ignored and repeats change nothing.
  while (!flags.empty()) {
    const size_t start = flags.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) break;
    flags.remove_prefix(start);
    const size_t end = std::min(flags.find_first_of(" \t\n"), flags.size());
    const std::string_view word = flags.substr(0, end);
    if (flag_is(word, "noscroll")) d.noscroll = true;
    else if (flag_is(word, "nowrap")) d.nowrap = true;
    else if (flag_is(word, "menuonly")) d.menu_only = true;
    flags.remove_prefix(end);
  }
  return d;
}

namespace {
int side_limit(int limit) { return std::clamp(limit, 1, popup_side_limit); }
}  // namespace

popup_size popup_client_size(int32_t columns, int32_t rows, int widest, int line_height, popup_size limit) {
  // The products are taken in 64 bits so huge server numbers cannot overflow before the clamp. For
  // example, 80 columns of 8 pixels give 640, and 24 rows of 16 give 384 + 8 = 392.
  const int64_t c = std::max<int32_t>(columns, 1), r = std::max<int32_t>(rows, 1);
  const int64_t w = c * std::max(widest, 0);
  const int64_t h = r * std::max(line_height, 0) + std::max(line_height, 0) / 2;
  return {int(std::min<int64_t>(w, side_limit(limit.width))), int(std::min<int64_t>(h, side_limit(limit.height)))};
}

std::string popup_record_name(std::string_view name) { return std::string(name.substr(0, popup_record_name_limit)); }

popup_placement place_new_popup(int32_t x, int32_t y, int32_t width, int32_t height, popup_size sizes,
                                const popup_area& places, popup_size character_size) {
  popup_placement p;
  // A stored width of 0 means no size was recorded; with a nonzero width, a stored height of 0
  // still becomes 1.
  p.outer_size_from_record = width != 0;
  if (p.outer_size_from_record) {
    p.outer_width = std::clamp(width, 1, side_limit(sizes.width));
    p.outer_height = std::clamp(height, 1, side_limit(sizes.height));
  }
  // In 64 bits: a stored number may be anything an int holds.
  auto keep_inside = [](int64_t at, int64_t start, int64_t span, int64_t size) {
    // A window larger than the span is pinned to its start. For an area from 0, 1920 wide, and an
    // 800-wide window, x = 1500 becomes 1120.
    return int(std::clamp(at, start, start + std::max<int64_t>(span - size, 0)));
  };
  const popup_size size = p.outer_size_from_record ? popup_size{p.outer_width, p.outer_height} : character_size;
  p.x = keep_inside(x, places.x, places.width, size.width);
  p.y = keep_inside(y, places.y, places.height, size.height);
  return p;
}

// A name already present is mapped to this id, so find returns the newest window of that name; the
// older id stays in the order.
void popup_order::add(int id, std::string_view name, bool menu_only) {
  (menu_only ? menu_only_ : buttons_).push_back(id);
  (menu_only ? menu_only_names_ : button_names_)[std::string(name)] = id;
}

void popup_order::clear() {
  buttons_.clear();
  menu_only_.clear();
  button_names_.clear();
  menu_only_names_.clear();
}

std::optional<int> popup_order::find(std::string_view name) const {
  const std::string key(name);
  for (const auto* names : {&button_names_, &menu_only_names_})
    if (const auto it = names->find(key); it != names->end()) return it->second;
  return std::nullopt;
}

std::optional<int> popup_order::nth(int n) const {
  if (n < 1 || size_t(n) > size()) return std::nullopt;
  const size_t i = size_t(n - 1);
  if (i < buttons_.size()) return button_at(i);
  // Past the buttons, the menu-only windows are counted newest first. With buttons A, B, C and
  // menu-only M, N (each oldest first), n = 1 is C, 3 is A, 4 is N and 5 is M.
  return menu_only_[menu_only_.size() - 1 - (i - buttons_.size())];
}

std::vector<int> popup_order::every() const {
  std::vector<int> ids = with_button();
  ids.insert(ids.end(), menu_only_.rbegin(), menu_only_.rend());
  return ids;
}

std::vector<int> popup_order::with_button() const { return {buttons_.rbegin(), buttons_.rend()}; }

std::optional<int> windows_menu_items::add(int window) {
  if (windows_.size() >= size_t(windows_menu_slots)) return std::nullopt;
  windows_.push_back(window);
  return windows_menu_first_id + int(windows_.size()) - 1;
}

std::optional<int> windows_menu_items::window_of(int id) const {
  const int k = id - windows_menu_first_id;
  if (k < 0 || size_t(k) >= windows_.size()) return std::nullopt;
  return windows_[size_t(k)];
}

std::optional<int> windows_menu_items::id_of(int window) const {
  for (size_t k = 0; k < windows_.size(); ++k)
    if (windows_[k] == window) return windows_menu_first_id + int(k);
  return std::nullopt;
}

popup_button_place popup_button_at(int x, int y, int height, int i) {
  // For example, a row 27 high gives squares of side 20, and button 2 starts at x + 4 + 2 × 24 = x
  // + 52.
  const int side = std::max(height - 7, 1);
  return {x + 4 + i * (side + 4), y + 4, side};
}

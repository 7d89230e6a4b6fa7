/*
 * Reads the "group" payload into member records and works out, without any toolkit, the group
 * panel's height, each row's place, where a row's name and bars go and which row lies under the
 * mouse. read_group splits the payload into lines and read_member reads six numbers then a name
 * whose leading mark sets the kind. measure_group_rows turns the text height into row heights that
 * every layout function takes. group_row_places and group_member_at walk the rows the same way:
 * one gap pixel after each row and extra space before the first kind 2 row.
 */
#include "panels/group_model.h"

#include <algorithm>

#include "panels/payload_words.h"

namespace {

// One member line; `line` ends before its line feed.
std::optional<member_status> read_member(std::string_view line) {
  member_status m;
  // Pointers let one loop fill the six fields in payload order: hp, max_hp, mana, max_mana, move,
  // max_move.
  int* const numbers[] = {&m.hp, &m.max_hp, &m.mana, &m.max_mana, &m.move, &m.max_move};
  payload_words words(line);
  for (int* n : numbers) {
    const std::string_view w = words.next();
    // A non-numeric word among the first six means the line is not a member, which ends
    // read_group's loop.
    if (!looks_numeric(w)) return std::nullopt;
    *n = leading_number(w);
  }
  std::string_view name = words.remainder();
  if (name.empty()) return std::nullopt;
  // Only a marked name is trimmed: "-Bob-\r" gives kind 2 and "Bob", ".Ann" gives kind 1 and
  // "Ann"; an unmarked name is kept as it stands.
  if (name.front() == '-' || name.front() == '.') {
    m.kind = name.front() == '-' ? 2 : 1;
    name.remove_prefix(1);
    name = name.substr(0, name.find('\r'));
    if (!name.empty() && (name.back() == '-' || name.back() == '.')) name.remove_suffix(1);
  }
  m.name.assign(name.substr(0, max_member_name));
  return m;
}

}  // namespace

std::optional<std::vector<member_status>> read_group(std::string_view payload) {
  std::vector<member_status> members;
  while (true) {
    const size_t lf = payload.find('\n');
    const auto member = read_member(payload.substr(0, lf));
    if (!member) break;
    members.push_back(*member);
    // npos means this was the last line, with no line feed after it.
    if (lf == std::string_view::npos) break;
    payload.remove_prefix(lf + 1);
  }
  if (members.empty()) return std::nullopt;
  return members;
}

// For example, a text height of 15 gives full 24 and compact 13, the defaults.
group_rows measure_group_rows(int th) { return {2 * th - 6, th - 2}; }

int group_panel_height(const std::vector<member_status>& members, const group_rows& rows) {
  int full = 0, compact = 0;
  for (const auto& m : members) (m.kind == 0 ? full : compact)++;
  // Each row plus one, one more, and six when any compact row exists: with defaults, two full and
  // one compact give 2+1+13+48+1+6 = 71.
  return full + compact + compact * rows.compact + full * rows.full + 1 + (compact > 0 ? 6 : 0);
}

// With keeps_bottom, the bottom edge stays put: y 300, old 50, new 71 gives 279, ending at 350
// both times.
int group_panel_y(int y, int old_height, int new_height, bool keeps_bottom) {
  return keeps_bottom ? y + old_height - new_height : y;
}

// With defaults, a full row then a kind 2 row: the first sits at 1 (height 24), the next y is 26,
// then 27 holds the separator and the row starts at 30.
std::vector<group_row_place> group_row_places(const std::vector<member_status>& members, const group_rows& rows) {
  std::vector<group_row_place> out;
  int y = 1;
  bool separated = false;
  for (size_t i = 0; i < members.size(); ++i) {
    group_row_place p;
    if (members[i].kind == 2 && !separated) {
      separated = true;
      if (i > 0) {
        y += 1;
        p.separator_y = y;
      }
      y += 3;
    }
    p.y = y;
    p.height = members[i].kind == 0 ? rows.full : rows.compact;
    out.push_back(p);
    y += p.height + 1;
  }
  return out;
}

group_row_layout layout_group_row(int x, int y, int W, int R, int kind, group_place place, int setting,
                                  int tw, int th) {
  group_row_layout r;
  const bool vertical = setting == group_vertical;
  // g is each bar's width: for W 100, stacked gives 7*97/16-3 = 39, side by side gives 97/3-3 =
  // 29, three bars 3 pixels apart.
  const int g = std::max(1, vertical ? 7 * (W - 3) / 16 - 3 : (W - 3) / 3 - 3);
  const int centred = std::max(1, y + (R - th) / 2);
  r.name_x = 3;
  r.name_y = y;
  if (place == group_place::column) {
    if (kind != 0) {
      r.name_x = g + 6;
      r.name_y = centred;
    } else if (vertical) {
      r.name_x = g + 6;
      r.name_y = std::max(1, y + (R - th) / 2 + 1);
    }
  } else if (place == group_place::embedded) {
    if (vertical) {
      r.name_x = g + 6;
      r.name_y = std::max(1, y + (R - th) / 2 + 1);
    } else if (kind != 0) {
      // Embedded side-by-side names are right-aligned; a compact row's name is kept right of its
      // bars at g+6.
      r.name_x = std::max(W - tw, g + 6);
      r.name_y = centred;
    } else {
      r.name_x = W - tw;
    }
  }
  if (kind != 0) {
    // Compact rows split the height between two bars: R 13 gives H 5, hp at y+1, move at y+7.
    const int H = std::max(1, (R - 3) / 2);
    const int top = std::max(1, y + 1);
    r.hp = {x + 3, top, g, H};
    r.move = {x + 3, top + H + 1, g, H};
  } else if (vertical) {
    // Three stacked bars: R 24 gives H 6 and tops y+2, y+9, y+16.
    const int H = std::max(1, (R - 4) / 3);
    const int top = std::max(1, y + 2);
    r.hp = {x + 3, top, g, H};
    r.mana = group_bar{x + 3, top + H + 1, g, H};
    r.move = {x + 3, top + 2 * (H + 1), g, H};
  } else {
    const int H = std::max(1, R / 4);
    // Side by side, the bars sit near the row's bottom: R 24 gives H 6 and top y+15.
    const int top = std::max(1, y + R - 3 * H / 2);
    r.hp = {x + 3, top, g, H};
    r.mana = group_bar{x + g + 6, top, g, H};
    r.move = {x + 2 * g + 9, top, g, H};
    r.horizontal_style = true;
  }
  return r;
}

int group_fill(int width, int value, int maximum) {
  // 64 bits: the values are the server's; a bar never less than empty.
  const long long w = std::max(0, width);
  // Width 40, value 30, maximum 120 gives 10; a maximum of 0 or less is treated as 1.
  return int(std::clamp<long long>(w * value / std::max(1, maximum), 0, w));
}

std::optional<size_t> group_member_at(const std::vector<member_status>& members, const group_rows& rows, int mouse_y) {
  // Row tops start at pixel 1; with defaults, mouse y 25 gives n 24 and still picks row 0, so a
  // row's gap pixel counts as its own; a mouse above row 0 also picks row 0.
  int n = mouse_y - 1;
  bool separated = false;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].kind == 2 && !separated) {
      separated = true;
      n -= 3;
    }
    const int height = members[i].kind == 0 ? rows.full : rows.compact;
    if (height >= n) return i;
    n -= height + 1;
  }
  return std::nullopt;
}

std::string group_tooltip(const member_status& m) { return "Status for group member '" + m.name + "'."; }

// The group list: one row per member with the name and small hit-point,
// mana and movement bars. The "group" reader, the panel height, where each
// row, name and bar goes, and which member the mouse is over. No toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One member of the group (named apart from glibc's group_member function).
// Kind: 0 full row, 1 compact row ("." before the name), 2 compact row after a
// separator ("-" before the name).
struct member_status {
  int hp = 0, max_hp = 0, mana = 0, max_mana = 0, move = 0, max_move = 0;
  int kind = 0;
  std::string name;
  bool operator==(const member_status&) const = default;
};

// Names are cut to this many characters.
inline constexpr size_t max_member_name = 7999;

// The members of a payload, in order, up to the first line that is not a
// member. Nothing when the first line is not one (the panel then hides).
std::optional<std::vector<member_status>> read_group(std::string_view payload);

// Row heights from the text height: full 2 th - 6, compact th - 2.
struct group_rows {
  int full = 24;
  int compact = 13;
  bool operator==(const group_rows&) const = default;
};
group_rows measure_group_rows(int text_height);
int group_panel_height(const std::vector<member_status>& members, const group_rows& rows);
// The panel's new y when its height changes: it grows downwards, or
// upwards when it sits at the bottom of the side column.
int group_panel_y(int y, int old_height, int new_height, bool keeps_bottom);

// 1 column (side column, bars filled from the left), 2 embedded (over the
// text, filled from the right).
enum class group_place { none = 0, column = 1, embedded = 2 };
// The setting group_status_display: 1 stacked bars, 2 bars side by side.
inline constexpr int group_vertical = 1;

// Where each row goes and whether a separator line comes before it.
struct group_row_place {
  int y = 0;
  int height = 0;
  std::optional<int> separator_y;
  bool operator==(const group_row_place&) const = default;
};
std::vector<group_row_place> group_row_places(const std::vector<member_status>& members, const group_rows& rows);

struct group_bar {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const group_bar&) const = default;
};
// The name and the bars of one row at (x, y), `width` by `row_height`.
// Compact rows have hp and move bars only (mana is nothing).
struct group_row_layout {
  int name_x = 0, name_y = 0;
  group_bar hp;
  std::optional<group_bar> mana;
  group_bar move;
  bool horizontal_style = false;
  bool operator==(const group_row_layout&) const = default;
};
group_row_layout layout_group_row(int x, int y, int width, int row_height, int kind, group_place place,
                                  int setting, int name_width, int name_height);

// How far a bar of width W is filled: value / maximum of W, within 0..W.
int group_fill(int width, int value, int maximum);

// The member whose row is under mouse y, if any.
std::optional<size_t> group_member_at(const std::vector<member_status>& members, const group_rows& rows, int mouse_y);
std::string group_tooltip(const member_status& m);

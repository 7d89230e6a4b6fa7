// The server's popup windows without a toolkit: the "window_create"
// payload, the window size from characters, which stored record a window
// uses, the order the windows are counted and listed in, the "&Windows"
// menu's items and the popup button row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- the definition

inline constexpr size_t popup_line_limit = 7999;
inline constexpr size_t popup_command_limit = 400;

struct popup_definition {
  std::string name;
  std::string title;
  int32_t columns = 0;
  int32_t rows = 0;
  std::string open_command;  // at most popup_command_limit characters
  bool noscroll = false;
  bool nowrap = false;
  bool menu_only = false;
  bool operator==(const popup_definition&) const = default;
};

// Five lines: name, title, size ("columns rows"), the command run at every
// opening, flags. Nothing when the payload ends before its fourth line
// feed. Each line is kept to popup_line_limit characters.
std::optional<popup_definition> read_window_create(std::string_view payload);

// ---- size and place

struct popup_size {
  int width = 0;
  int height = 0;
  bool operator==(const popup_size&) const = default;
};

// The client area for a character size: columns and rows below 1 count as
// 1; `widest` is the widest printable character and `line_height` the
// display's line height. Half a line is added below. Each side is kept
// within `limit`, the screen's work area (the server's numbers may be huge,
// and every pixel of a window costs memory in the display server), and
// never beyond what a window system can make.
inline constexpr int popup_side_limit = 32767;
popup_size popup_client_size(int32_t columns, int32_t rows, int widest, int line_height,
                             popup_size limit = {popup_side_limit, popup_side_limit});

// Where popups may go: the screen's work area (or all screens' together).
struct popup_area {
  int x = 0, y = 0;
  int width = popup_side_limit, height = popup_side_limit;
};

// Stored records keep this much of a name, and a window finds its record by
// its name cut the same way, so a long name always finds the record it
// stored instead of adding a new one at every save.
inline constexpr size_t popup_record_name_limit = 99;
std::string popup_record_name(std::string_view name);

// What a new window takes from its stored record: the stored outer size
// when one was recorded (width not 0), else the size from characters; the
// stored position (0, 0 without a record). A record is read from a file
// anyone can edit: its size is kept within `sizes` (at least 1 a side), as
// a new window's is, and its position keeps the window inside `places`
// (at the size from characters, `character_size`, when no size was stored).
struct popup_placement {
  bool outer_size_from_record = false;
  int outer_width = 0, outer_height = 0;
  int x = 0, y = 0;
  bool operator==(const popup_placement&) const = default;
};
popup_placement place_new_popup(int32_t x, int32_t y, int32_t width, int32_t height,
                                popup_size sizes = {popup_side_limit, popup_side_limit}, const popup_area& places = {},
                                popup_size character_size = {});

// ---- order

// The windows in the order they are counted (Control+1 is the first): those
// with a button, newest first, then the menu-only ones, newest first. Each
// is known by an id the caller chooses. Adding, finding and reaching the
// n-th window take the same time however many windows there are.
class popup_order {
 public:
  void add(int id, std::string_view name, bool menu_only);
  void clear();
  // Names are compared exactly; the windows with a button are searched first.
  std::optional<int> find(std::string_view name) const;
  // n counted from 1; nothing for n below 1 or past the last window.
  std::optional<int> nth(int n) const;
  std::vector<int> every() const;
  // The button row, left to right.
  std::vector<int> with_button() const;
  size_t button_count() const { return buttons_.size(); }
  // The i-th button of the row from the left (i below button_count()).
  int button_at(size_t i) const { return buttons_[buttons_.size() - 1 - i]; }
  size_t size() const { return buttons_.size() + menu_only_.size(); }

 private:
  // Oldest first, so a new window is appended.
  std::vector<int> buttons_;
  std::vector<int> menu_only_;
  // The newest window of each name.
  std::unordered_map<std::string, int> button_names_;
  std::unordered_map<std::string, int> menu_only_names_;
};

// ---- the "&Windows" menu

inline constexpr int windows_menu_first_id = 12445;
inline constexpr int windows_menu_slots = 16;
inline constexpr int windows_menu_not_connected_id = 12461;
inline constexpr int windows_menu_reset_id = 12462;

// The popup items of the "&Windows" menu: each new window's item goes on
// top, with the next free id; from the seventeenth window on there is no
// item. Which window each id opens and closes.
class windows_menu_items {
 public:
  // The id of the new item, or nothing when the menu is full.
  std::optional<int> add(int window);
  void clear() { windows_.clear(); }
  // The window an item id belongs to.
  std::optional<int> window_of(int id) const;
  std::optional<int> id_of(int window) const;
  int count() const { return int(windows_.size()); }

 private:
  std::vector<int> windows_;  // by id - windows_menu_first_id
};

// ---- the button row

struct popup_button_place {
  int x = 0, y = 0, side = 1;
  bool operator==(const popup_button_place&) const = default;
};
// The i-th button of a row placed at (x, y) and `height` high: squares four
// pixels apart, past the row's right end as well.
popup_button_place popup_button_at(int x, int y, int height, int i);

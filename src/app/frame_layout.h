// Where the main frame puts its panels: pure arithmetic from the client size,
// the player's settings and the sizes the panels ask for. The frame applies
// the result with place_panel, Show and the panels' own flags.
//
// Three arrangements: "Embedded" (everything below and beside the main text,
// the map and the group list float inside the text area, see
// compute_main_window_overlay), "Left Top" and "Left Bottom" (a side column on
// the left holds the docked map and the group list, at its top or bottom).
#pragma once

#include "config/profile.h"

struct frame_size {
  int width = 0;
  int height = 0;
  bool operator==(const frame_size&) const = default;
};

// Every rectangle handed to a panel is at least 1 x 1.
struct panel_rect {
  int x = 0;
  int y = 0;
  int width = 1;
  int height = 1;
  bool operator==(const panel_rect&) const = default;
};

// A panel whose visibility the layout decides: the frame shows it exactly
// when `shown`, at `rect`.
struct panel_placement {
  bool shown = false;
  panel_rect rect;
};

// A panel the layout only positions: when `placed` the frame moves it to
// `rect`; whether it is visible stays with its own rules (the status bar
// appears at login, the group list when it has members, the map by its
// "Automap" switch).
struct panel_slot {
  bool placed = false;
  panel_rect rect;
};

// The point bars under the input line: which rows they draw and how much
// room they take (0, 21 or 42 pixels).
struct status_display_layout {
  bool bars = false;        // hit points, mana, movement
  bool experience = false;
  bool enemy = false;
  int height = 0;
  panel_slot slot;          // placed when height > 0
};

// Height of one status row (status bar, one row of point bars) and of the
// function-key and popup button row.
inline constexpr int status_row_height = 21;
inline constexpr int button_row_height = 46;
inline constexpr int side_column_width = 160;
inline constexpr int direction_buttons_width = 97;
inline constexpr int direction_buttons_height = 130;

// A minimised window reports a client size of 0 x 0; laying that out would
// crush every panel, so the frame keeps the last size with both sides
// non-zero and lays out with it instead.
frame_size effective_client_size(frame_size client, frame_size last_nonzero);

// The size-event rule: an event with the size already remembered does
// nothing; any other lays the frame out again, and a size with both sides
// non-zero becomes the remembered one.
class client_size_memory {
 public:
  // Returns whether the frame must be laid out (and refreshed).
  bool size_event(frame_size client);
  // -1 x -1 until the first non-zero size.
  frame_size last_nonzero() const { return last_; }

 private:
  frame_size last_{-1, -1};
};

struct frame_layout_input {
  // current_layout, group_status_display, automap_display, automap_docked,
  // the button, status and channel switches, channel_window_height (percent)
  // and input_height.
  const profile& settings;
  frame_size client{};                  // the frame's client size now
  frame_size last_nonzero{-1, -1};      // client_size_memory::last_nonzero()
  bool logged_in = false;               // the channel window needs a login
  frame_size automap{};                 // the map display's own size
  int group_height = 1;                 // the group list's own height (it does not depend on the width)
  int fkey_width = 8 * button_row_height - 10;  // the function keys' width for a 46-pixel row
};

struct frame_layout {
  frame_size size;  // the size laid out (the background is refreshed for it)

  // Not docked: the map window's client area is the map's own size and the
  // map fills it from (0, 0).
  panel_slot floating_automap;
  // Docked in the side column ("Left Top", "Left Bottom"), while switched on.
  // In "Embedded" the main window places the docked map itself.
  panel_slot docked_automap;
  // In the side column; "Embedded" leaves it to the main window.
  panel_slot group_display;

  panel_placement direction_buttons;
  panel_placement hint_buttons;
  panel_placement fkey_buttons;
  panel_placement popup_buttons;
  panel_slot status_bar;
  status_display_layout status_display;
  panel_placement channel_window;
  panel_placement input;        // always shown
  panel_placement main_window;  // always shown; it follows its newest line afterwards
};

frame_layout compute_frame_layout(const frame_layout_input& in);

// ---- the main window's own overlay ("Embedded"): the map and the group list
// sit in the top right corner of the text area, the group list under the map.

struct main_window_overlay_input {
  const profile& settings;         // automap_display, group_status_display
  frame_size text_area{};          // the text panel's size after the display laid itself out
  bool logged_in = false;
  bool has_automap = true;         // the main window was given the map panel
  int automap_margin = 0;          // the map panel's own margin value
  frame_size automap{};            // the map panel's current size
  bool automap_in_text_area = false;
  bool group_in_text_area = false;
  int group_members = 0;
  int group_height = 1;            // the group list's own height
};

struct overlay_panel {
  bool placed = false;  // the panel is a child of the text area; otherwise untouched
  bool shown = false;
  panel_rect rect;
};

struct main_window_overlay {
  overlay_panel automap;
  overlay_panel group_display;
};

main_window_overlay compute_main_window_overlay(const main_window_overlay_input& in);

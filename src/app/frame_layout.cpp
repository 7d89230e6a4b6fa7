#include "app/frame_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Panels refuse empty sizes, so nothing is ever handed less than one pixel.
panel_rect rect_of(int x, int y, int width, int height) {
  return {x, y, std::max(1, width), std::max(1, height)};
}

panel_placement shown_at(int x, int y, int width, int height) { return {true, rect_of(x, y, width, height)}; }
panel_slot placed_at(int x, int y, int width, int height) { return {true, rect_of(x, y, width, height)}; }

// The gap that separates the side column from the frame's edges.
constexpr int column_edge = 2;
// Space between the docked map and the group list beneath or above it.
constexpr int map_group_gap = 10;

}  // namespace

frame_size effective_client_size(frame_size client, frame_size last_nonzero) {
  const bool usable = client.width != 0 && client.height != 0;
  const bool remembered = last_nonzero.width > 0 && last_nonzero.height > 0;
  return usable || !remembered ? client : last_nonzero;
}

bool client_size_memory::size_event(frame_size client) {
  if (client == last_) return false;
  if (client.width != 0 && client.height != 0) last_ = client;
  return true;
}

frame_layout compute_frame_layout(const frame_layout_input& in) {
  const profile& s = in.settings;
  frame_layout out;
  const frame_size size = effective_client_size(in.client, in.last_nonzero);
  out.size = size;
  const int W = size.width;
  const int H = size.height;

  const bool column_layout = s.current_layout == 1 || s.current_layout == 2;
  const bool map_on = s.automap_display != 0;
  const bool docked = s.automap_docked != 0;
  const bool map_in_column = column_layout && docked && map_on;
  const bool group_on = s.group_status_display != 0;
  const bool button_row = s.fkey_button_display != 0 || s.popup_display != 0;
  const int mw = in.automap.width;
  const int mh = in.automap.height;

  // The floating map window is sized even while hidden, so that switching the
  // map on shows it at the right size at once.
  if (!docked) out.floating_automap = placed_at(0, 0, mw, mh);

  // Direction keypad above the hint column, both along the right edge.
  int right = W;
  const bool directions = s.direction_button_enable != 0;
  const bool hints = s.hint_button_enable != 0;
  if (directions || hints) {
    right = W - direction_buttons_width - 4;
    const int x = right + 2;
    if (directions) out.direction_buttons = shown_at(x, 2, direction_buttons_width, direction_buttons_height);
    if (hints) {
      const int y = directions ? direction_buttons_height + 4 : 2;
      out.hint_buttons = shown_at(x, y, direction_buttons_width, H - y);
    }
  }

  // Side column: the docked map sets its width, else a fixed width.
  if (column_layout) {
    const int column_width = map_in_column ? mw : side_column_width;
    if (s.current_layout == 1) {
      int top = column_edge;
      if (map_in_column) {
        out.docked_automap = placed_at(column_edge, column_edge, mw, mh);
        top = mh + column_edge + map_group_gap;
      }
      if (group_on) out.group_display = placed_at(column_edge, top, column_width, in.group_height);
    } else {
      int bottom = H - (button_row ? button_row_height : 0) - column_edge;
      if (map_in_column) {
        out.docked_automap = placed_at(column_edge, H - mh - column_edge, mw, mh);
        bottom = H - mh - column_edge - map_group_gap;
      }
      if (group_on) out.group_display = placed_at(column_edge, bottom - in.group_height, column_width, in.group_height);
    }
  }

  int left = 0;
  if (column_layout) {
    if (map_in_column) {
      left = mw + 2 * column_edge;
    } else if (group_on) {
      left = side_column_width + 2 * column_edge;
    }
  }
  // A window narrower than the column and the buttons still gives the text a
  // one-pixel sliver rather than a negative width.
  if (left >= right) right = left + 1;
  const int span = right - left;

  // The button row runs to the right edge, under the keypad column too.
  int bottom = button_row ? H - button_row_height : H;
  int popup_x = left;
  if (s.fkey_button_display != 0) {
    out.fkey_buttons = shown_at(left, bottom, in.fkey_width, button_row_height);
    popup_x = left + in.fkey_width;
  }
  if (s.popup_display != 0) out.popup_buttons = shown_at(popup_x, bottom, W - popup_x, button_row_height);

  if (s.status_bar != 0) {
    bottom -= status_row_height;
    out.status_bar = placed_at(left, bottom, span, status_row_height);
  }

  bottom -= s.input_height;
  out.input = shown_at(left, bottom, span, s.input_height);

  // The enemy's row sits above the point bars; without the enemy, the bars
  // and the experience gauge share one row.
  status_display_layout& status = out.status_display;
  status.bars = s.hpbar_enable != 0;
  status.experience = s.exp_display != 0;
  status.enemy = s.enemy_hpbar_enable != 0;
  if (status.enemy) {
    status.height = status.bars ? 2 * status_row_height : status_row_height;
  } else {
    status.height = status.bars || status.experience ? status_row_height : 0;
  }
  if (status.height > 0) {
    bottom -= status.height;
    status.slot = placed_at(left, bottom, span, status.height);
  }

  // The channel tabs take their share of what is left above the status rows.
  int top = 0;
  if (in.logged_in && s.channel_window_enable != 0) {
    const int ch = std::max<int64_t>(1, int64_t(bottom) * s.channel_window_height / 100);
    out.channel_window = shown_at(left, 0, span, ch);
    top = ch;
  }

  out.main_window = shown_at(left, top, span, bottom - top);
  return out;
}

main_window_overlay compute_main_window_overlay(const main_window_overlay_input& in) {
  const profile& s = in.settings;
  main_window_overlay out;
  const int tw = in.text_area.width;

  int width = tw / 5;
  int margin = 10;
  int height = 1;
  if (in.has_automap) {
    margin = 2 * in.automap_margin;
    width = in.automap.width;
    height = in.automap.height;
  }
  const int x = tw - width - margin;

  // With no map above it the group list starts at the top margin.
  int next_y = margin;
  if (in.automap_in_text_area) {
    out.automap.placed = true;
    out.automap.rect = rect_of(x, margin, width, height);
    out.automap.shown = in.logged_in && s.automap_display != 0;
    if (out.automap.shown) next_y = height + margin + 10;
  }

  if (in.group_in_text_area) {
    out.group_display.placed = true;
    out.group_display.shown = s.group_status_display != 0 && in.group_members > 0;
    out.group_display.rect = rect_of(x, next_y, width, in.group_height);
  }
  return out;
}

// Where the main window comes back: the size and place it had when it last
// closed, kept on a screen that may have become smaller since.
#pragma once

struct window_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const window_rect&) const = default;
};

// The stored rectangle, shrunk to the work area (never below the minimum
// size) and then moved so that it lies wholly within the area.
window_rect fit_on_screen(const window_rect& stored, const window_rect& work_area, int min_width, int min_height);

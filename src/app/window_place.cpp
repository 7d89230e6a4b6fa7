#include "app/window_place.h"

#include <algorithm>

namespace {

// One axis: a span of `size` at `pos` inside [area_pos, area_pos + area_size).
void fit_axis(int& pos, int& size, int area_pos, int area_size, int min_size) {
  size = std::max(std::min(size, area_size), min_size);
  if (pos + size > area_pos + area_size) pos = area_pos + area_size - size;
  if (pos < area_pos) pos = area_pos;
}

}  // namespace

window_rect fit_on_screen(const window_rect& stored, const window_rect& work_area, int min_width, int min_height) {
  window_rect r = stored;
  fit_axis(r.x, r.width, work_area.x, work_area.width, min_width);
  fit_axis(r.y, r.height, work_area.y, work_area.height, min_height);
  return r;
}

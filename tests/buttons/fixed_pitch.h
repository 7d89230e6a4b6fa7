// A fixed-pitch font for layout tests: every character 7 pixels wide, lines
// 13 pixels high, so expected positions can be worked out by hand.
#pragma once

#include "buttons/text_metrics.h"

inline text_measure fixed_pitch(int char_width = 7, int height = 13) {
  return [=](std::string_view s) { return text_extent{int(s.size()) * char_width, height}; };
}

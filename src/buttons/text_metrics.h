// Text measurement handed to the layout functions, so that geometry that
// depends on the font is computed (and tested) without a toolkit: the panels
// pass a measurer built on their device context, the tests a fixed-pitch one.
#pragma once

#include <functional>
#include <string_view>

struct text_extent {
  int width = 0;
  int height = 0;
  bool operator==(const text_extent&) const = default;
};

using text_measure = std::function<text_extent(std::string_view)>;

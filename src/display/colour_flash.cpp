// Background colour flashes started by the server's "colorflash" event.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "common/words.h"
#include "display/display_core.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A step count must look like a number; "+" alone passes and reads as 0.
bool is_number(std::string_view word) {
  if (word.empty()) return false;
  return is_digit(word[0]) || word[0] == '+' || (word[0] == '-' && word.size() > 1 && is_digit(word[1]));
}

}  // namespace

rgb hex_colour(std::string_view text) {
  if (text.size() < 6) return colours::black;
  uint32_t value = 0;
  for (size_t i = 0; i < 6; ++i) {
    const int d = hex_digit(text[i]);
    if (d < 0) return colours::black;
    value = value << 4 | uint32_t(d);
  }
  return rgb(value);
}

int colour_flash_list::start(std::string_view arguments) {
  flash f;
  f.current = hex_colour(arguments);
  std::string_view word = next_word(arguments);
  bool first = true;
  int64_t ticks = 0;
  // The first pair is required; further pairs are read while they are
  // complete. A segment of fewer than one step would divide by zero when the
  // colour is computed, so it refuses the whole flash.
  while (!word.empty()) {
    const rgb target = hex_colour(word);
    const std::string_view steps_word = next_word(word);
    if (!is_number(steps_word)) {
      if (first) return 0;
      break;
    }
    const int steps = leading_number(steps_word);
    if (steps < 1) return 0;
    f.segments.push_back({target, steps, 0});
    ticks += int64_t(steps) + 1;
    first = false;
    word = next_word(steps_word);
  }
  if (first) return 0;
  flashes_.push_back(std::move(f));
  return int(std::min<int64_t>(ticks, INT_MAX));
}

rgb colour_flash_list::compute(rgb base) {
  bool visited = false;
  int red = 0, green = 0, blue = 0;
  for (size_t i = flashes_.size(); i-- > 0;) {
    flash& f = flashes_[i];
    if (f.first == f.segments.size()) {
      // A finished flash goes, and the flashes behind it wait for the next
      // tick.
      flashes_.erase(flashes_.begin() + std::ptrdiff_t(i));
      break;
    }
    segment& s = f.segments[f.first];
    const int64_t n = s.steps, k = s.progress;
    auto mix = [&](int from, int to) { return int(((n - k) * from + k * to) / n); };
    red = std::max(red, mix(f.current.red(), s.target.red()));
    green = std::max(green, mix(f.current.green(), s.target.green()));
    blue = std::max(blue, mix(f.current.blue(), s.target.blue()));
    visited = true;
    if (k < n) {
      ++s.progress;
    } else {
      f.current = s.target;
      ++f.first;
    }
  }
  return visited ? rgb(red, green, blue) : base;
}

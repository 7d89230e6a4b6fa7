// 24-bit colours as the displays use them: 0xRRGGBB in an integer, which is
// also how the palettes are written down.
#pragma once

#include <cstdint>

struct rgb {
  uint32_t value = 0;  // 0xRRGGBB

  constexpr rgb() = default;
  constexpr explicit rgb(uint32_t v) : value(v & 0xFFFFFFu) {}
  constexpr rgb(int r, int g, int b) : value(uint32_t((r & 255) << 16 | (g & 255) << 8 | (b & 255))) {}
  constexpr int red() const { return int(value >> 16) & 255; }
  constexpr int green() const { return int(value >> 8) & 255; }
  constexpr int blue() const { return int(value) & 255; }
  constexpr bool operator==(const rgb&) const = default;
};

namespace colours {
constexpr rgb black{0, 0, 0};
constexpr rgb white{255, 255, 255};
constexpr rgb grey64{64, 64, 64};  // reverse-video background and the selection fill
}  // namespace colours

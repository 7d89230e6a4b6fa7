#include "panels/panel_icons_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

namespace {

struct png_header {
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
};

uint32_t big_endian(std::span<const unsigned char> b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The signature, then the IHDR chunk first, as every PNG has it.
png_header read_header(std::span<const unsigned char> png) {
  static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 33 || !std::equal(std::begin(signature), std::end(signature), png.begin())) return {};
  if (std::string_view(reinterpret_cast<const char*>(png.data()) + 12, 4) != "IHDR") return {};
  return {big_endian(png, 16), big_endian(png, 20), png[24], png[25]};
}

}  // namespace

TEST(PanelIcons, SizesWithAlpha) {
  // Colour type 6: RGBA, so the icons blend with whatever is behind them.
  const png_header lock = read_header(scroll_lock_png);
  EXPECT_EQ(lock.width, 21u);
  EXPECT_EQ(lock.height, 21u);
  EXPECT_EQ(lock.bit_depth, 8);
  EXPECT_EQ(lock.colour_type, 6);
  ASSERT_EQ(std::size(condition_icon_pngs), 5u);
  for (const auto& icon : condition_icon_pngs) {
    const png_header h = read_header(icon);
    EXPECT_EQ(h.width, 17u);
    EXPECT_EQ(h.height, 17u);
    EXPECT_EQ(h.colour_type, 6);
  }
}

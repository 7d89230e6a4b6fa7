#include "display/display_core.h"

namespace {

// Per palette: white, red, yellow, green, cyan, blue, purple, default, each
// as dark, normal, bright. The default colour repeats the white triple in
// every palette, which is why code 0 can be exported under the white names.
constexpr std::array<std::array<rgb, 24>, 5> palettes = {{
    {rgb(0x606060), rgb(0xA0A0A0), rgb(0xFFFFFF), rgb(0x550000), rgb(0xAA0000), rgb(0xFF5555),
     rgb(0x774000), rgb(0xAA8800), rgb(0xFFFF55), rgb(0x005500), rgb(0x00AA00), rgb(0x55FF55),
     rgb(0x008060), rgb(0x0080AA), rgb(0x40FFFF), rgb(0x000088), rgb(0x0000CC), rgb(0x5050FF),
     rgb(0x550088), rgb(0xAA00CC), rgb(0xFF40FF), rgb(0x606060), rgb(0xA0A0A0), rgb(0xFFFFFF)},
    {rgb(0x404040), rgb(0xCCCCCC), rgb(0xFFFFFF), rgb(0x800000), rgb(0xCC0000), rgb(0xFF8080),
     rgb(0x808000), rgb(0xCCCC00), rgb(0xFFFF80), rgb(0x008000), rgb(0x00CC00), rgb(0x80FF80),
     rgb(0x008080), rgb(0x00CCCC), rgb(0x80FFFF), rgb(0x000080), rgb(0x0000CC), rgb(0x8080FF),
     rgb(0x800080), rgb(0xCC00CC), rgb(0xFF80FF), rgb(0x404040), rgb(0xCCCCCC), rgb(0xFFFFFF)},
    {rgb(0x404040), rgb(0x808080), rgb(0xFFFFFF), rgb(0x400000), rgb(0x800000), rgb(0xFF0000),
     rgb(0x404000), rgb(0x808000), rgb(0xFFFF00), rgb(0x008000), rgb(0x00B300), rgb(0x00FF00),
     rgb(0x004040), rgb(0x008080), rgb(0x00FFFF), rgb(0x000040), rgb(0x000080), rgb(0x0000FF),
     rgb(0x400040), rgb(0x800080), rgb(0xFF00FF), rgb(0x404040), rgb(0x808080), rgb(0xFFFFFF)},
    {rgb(0x404040), rgb(0xFFFFFF), rgb(0x808080), rgb(0x400000), rgb(0x800000), rgb(0xFF0000),
     rgb(0x404000), rgb(0x808000), rgb(0xFFFF00), rgb(0x008000), rgb(0x00B300), rgb(0x00FF00),
     rgb(0x004040), rgb(0x008080), rgb(0x00FFFF), rgb(0x000040), rgb(0x000080), rgb(0x0000FF),
     rgb(0x400040), rgb(0x800080), rgb(0xFF00FF), rgb(0x404040), rgb(0xFFFFFF), rgb(0x808080)},
    // High contrast: dim text is still light, and the default is white.
    {rgb(0xE0E0E0), rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0xFF8080), rgb(0xFF6060), rgb(0xFF9090),
     rgb(0xFFFF00), rgb(0xFFFF00), rgb(0xFFFF80), rgb(0x60FF60), rgb(0x40FF40), rgb(0x90FF90),
     rgb(0x60FFFF), rgb(0x00FFFF), rgb(0x90FFFF), rgb(0xA0A0FF), rgb(0x9090FF), rgb(0xC0C0FF),
     rgb(0xFF90FF), rgb(0xFF70FF), rgb(0xFFB0FF), rgb(0xE0E0E0), rgb(0xFFFFFF), rgb(0xFFFFFF)},
}};

// Palette rows by colour code; the class names share the order.
int colour_row(int code) {
  const int row = palette_entry(code, attr::normal) / 3;
  return row == 7 ? -1 : row;
}

}  // namespace

const std::array<rgb, 24>& palette(palette_id id) {
  const int n = static_cast<int>(id);
  return palettes[n >= 0 && n < int(palettes.size()) ? n : 0];
}

const char* palette_name(palette_id id) {
  switch (id) {
    case palette_id::standard: return "default";
    case palette_id::bright: return "bright";
    case palette_id::zmud: return "ZMud-style";
    case palette_id::gmud: return "GMud-style";
    case palette_id::high_contrast: return "high-contrast";
  }
  return "default";
}

const char* class_name(int code, int flags) {
  static constexpr const char* names[7][3] = {
      {"dwhite", "white", "bwhite"},    {"dred", "red", "bred"},       {"dyellow", "yellow", "byellow"},
      {"dgreen", "green", "bgreen"},    {"dcyan", "cyan", "bcyan"},    {"dblue", "blue", "bblue"},
      {"dpurple", "purple", "bpurple"},
  };
  const int row = code == code_default ? 0 : colour_row(code);
  if (row < 0) return "bogus";
  return names[row][(flags & attr::bright) ? 2 : (flags & attr::dim) ? 0 : 1];
}

// The entry the display shows for a code and flags: default has its own
// triple at the end, every other unknown code falls back to it too.
rgb palette_colour(palette_id id, int code, int flags) { return palette(id)[palette_entry(code, flags)]; }

style_colours colours_of(text_style style, palette_id id) { return resolve_style(style, palette(id)); }

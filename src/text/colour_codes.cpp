/*
 * Applies the two readings of colour sequences and turns a style into the colours it is drawn in.
 * apply_colour_code handles one hex-read parameter with exclusive flags; apply_colour_codes walks
 * decimal parameters left to right, leaving 38 and 48 to read_extended, which reports how many of
 * the following parameters it used so the loop skips them. palette_entry picks one of 24 palette
 * slots from a code and brightness; indexed_colour and reference_colour turn colour_ref values
 * into rgb; resolve_style combines these, handling background and inverse.
 */
#include "text/colour_codes.h"

// Each flag case replaces all flags, so flags stay exclusive.
text_style apply_colour_code(text_style style, uint32_t parameter) {
  switch (parameter) {
    case 0:
    case 0x22:
      // 0x22 resets to code_default, the palette's default row, not the white of reset_style.
      style = {attr::normal, code_default};
      break;
    case 1: style.flags = attr::bright; break;
    case 2: style.flags = attr::dim; break;
    case 5: style.flags = attr::blink; break;
    case 7: style.flags = attr::reverse; break;
    default:
      // A colour code clears any 256-colour or direct foreground so the code shows; values such as
      // 3 or 0x40 change nothing.
      if (parameter >= 0x31 && parameter <= 0x37) {
        style.code = int(parameter);
        style.foreground = colour_ref::none;
      }
      break;
  }
  return style;
}

namespace {

// 38 or 48 and what follows: the colour, and how many parameters it took
// after the 38/48 (0 when there is no usable colour: the selector alone is
// passed over).
struct extended_colour {
  uint32_t ref = colour_ref::none;
  // Parameters used after the 38/48.
  size_t used = 0;
  bool valid = false;
};

// p is the parameter after 38/48 and left how many remain. With 38 last, nothing is used.
extended_colour read_extended(const uint16_t* p, size_t left) {
  if (left < 1) return {};
  if (p[0] == 5) {
    if (left < 2) return {colour_ref::none, 1, false};
    if (p[1] > 255) return {colour_ref::none, 2, false};
    return {colour_ref::indexed(p[1]), 2, true};
  }
  if (p[0] == 2) {
    // Too few numbers uses all that remain, so "38;2;255;0" leaves no stray number to be read as a
    // code.
    if (left < 4) return {colour_ref::none, left, false};
    if (p[1] > 255 || p[2] > 255 || p[3] > 255) return {colour_ref::none, 4, false};
    // 38;2;255;128;0 gives the direct colour 0xFF8000.
    return {colour_ref::direct(uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]), 4, true};
  }
  // An unknown selector uses only itself: in 38;9;31, 9 is passed over and 31 still turns red.
  return {colour_ref::none, 1, false};
}

}  // namespace

text_style apply_colour_codes(text_style style, const uint16_t* parameters, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned p = parameters[i];
    switch (p) {
      case 0: style = {attr::normal, code_default}; break;
      // Bright and dim exclude each other; the later one wins.
      case 1: style.flags = (style.flags & ~attr::dim) | attr::bright; break;
      case 2: style.flags = (style.flags & ~attr::bright) | attr::dim; break;
      case 3: style.flags |= attr::italic; break;
      case 4: style.flags |= attr::underline; break;
      case 5:
      case 6: style.flags |= attr::blink; break;
      // Here 7 is the terminal's inverse, not the game's reverse.
      case 7: style.flags |= attr::inverse; break;
      case 22: style.flags &= ~(attr::bright | attr::dim); break;
      case 23: style.flags &= ~attr::italic; break;
      case 24: style.flags &= ~attr::underline; break;
      case 25: style.flags &= ~attr::blink; break;
      case 27: style.flags &= ~(attr::inverse | attr::reverse); break;
      // Codes have no black, so 30 is table entry 0.
      case 30: style.foreground = colour_ref::indexed(0); break;
      case 39:
        style.code = code_default;
        style.foreground = colour_ref::none;
        break;
      case 49: style.background = colour_ref::none; break;
      case 38:
      case 48: {
        // For 1;38;5;196;4 at i = 1, read_extended sees 5;196;4 and uses 2; i becomes 3 and the
        // loop's ++i reaches 4, underline.
        const extended_colour c = read_extended(parameters + i + 1, count - i - 1);
        if (c.valid) (p == 38 ? style.foreground : style.background) = c.ref;
        i += c.used;
        break;
      }
      default:
        if (p >= 31 && p <= 37) {
          // 31 becomes code 0x31; clearing the foreground lets the code show.
          style.code = 0x30 + int(p - 30);
          style.foreground = colour_ref::none;
        } else if (p >= 40 && p <= 47) {
          style.background = colour_ref::indexed(int(p - 40));
        } else if (p >= 90 && p <= 97) {
          // Bright foregrounds are entries 8..15: 91 gives 9.
          style.foreground = colour_ref::indexed(int(p - 90 + 8));
        } else if (p >= 100 && p <= 107) {
          style.background = colour_ref::indexed(int(p - 100 + 8));
        }
        break;
    }
  }
  return style;
}

int palette_entry(int code, int flags) {
  int row;
  switch (code) {
    case 0x37: row = 0; break;
    case 0x31: row = 1; break;
    case 0x33: row = 2; break;
    case 0x32: row = 3; break;
    case 0x36: row = 4; break;
    case 0x34: row = 5; break;
    case 0x35: row = 6; break;
    default: row = 7; break;
  }
  // Dim is column 0, normal 1, bright 2; bright wins when both are set. Bright red is 1 * 3 + 2 =
  // 5; code_default falls in row 7, so normal default is 22.
  return row * 3 + ((flags & attr::bright) ? 2 : (flags & attr::dim) ? 0 : 1);
}

rgb indexed_colour(int n, const std::array<rgb, 24>& palette) {
  // Numbers outside 0..255 wrap.
  n &= 255;
  // Entry 0 is black whatever the palette holds.
  if (n == 0) return colours::black;
  if (n == 8) return palette[palette_entry(code_white, attr::dim)];
  // 1..7 and 9..15 map through the codes, since 0x30 + n gives red 0x31 for 1: n = 9 is bright
  // red, entry 5.
  if (n < 16) return palette[palette_entry(0x30 + (n & 7), n >= 8 ? attr::bright : attr::normal)];
  if (n < 232) {
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    const int i = n - 16;
    // The 6 x 6 x 6 cube: n = 196 gives i = 180, levels 5, 0, 0, so rgb(255, 0, 0).
    return rgb(levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
  }
  // The greys run from 8 at 232 to 238 at 255, in steps of 10.
  const int grey = 8 + (n - 232) * 10;
  return rgb(grey, grey, grey);
}

namespace {
rgb reference_colour(uint32_t ref, const std::array<rgb, 24>& palette) {
  // A value of any kind but indexed is read as direct 0xRRGGBB.
  if ((ref & 0xFF000000u) == colour_ref::indexed_kind) return indexed_colour(int(ref & 255), palette);
  return rgb(ref & 0xFFFFFFu);
}
}  // namespace

style_colours resolve_style(const text_style& style, const std::array<rgb, 24>& palette) {
  style_colours c;
  c.foreground = style.foreground == colour_ref::none ? palette[palette_entry(style.code, style.flags)]
                                                      : reference_colour(style.foreground, palette);
  if (style.background != colour_ref::none) {
    c.background = reference_colour(style.background, palette);
    c.painted = true;
  } else {
    // The game's reverse paints grey, yet painted stays false.
    c.background = (style.flags & attr::reverse) ? colours::grey64 : colours::black;
  }
  if (style.flags & attr::inverse) {
    // The swapped-in foreground is black when the text set no background, even under the game's
    // grey reverse.
    const rgb back = style.background != colour_ref::none ? c.background : colours::black;
    c.background = c.foreground;
    c.foreground = back;
    c.painted = true;
  }
  return c;
}

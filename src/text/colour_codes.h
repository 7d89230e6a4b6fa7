// The colour codes of server text: the attribute flags, the colours and
// what a "select graphic rendition" sequence (ESC [ ... m) does to them, and
// the colours a style is drawn in. The parse of the escape sequences
// themselves is in text_pipeline.cpp; together they are the one place that
// decides how the server's codes colour text.
//
// Two readings, one for each kind of sequence:
//  - A sequence with ONE parameter is read the way the game's own server
//    has always been read: its digits as hexadecimal ("31" gives 0x31), the
//    attribute flags exclusive (ESC[5m after ESC[1m leaves blink alone, not
//    bright blink), 22 a full reset, and every value outside the short list
//    (30, the backgrounds, 3, 4...) changing nothing. Its ESC[7m is the
//    game's "reverse": stored, drawn as plain text.
//  - A sequence with SEVERAL parameters is read as a terminal reads it:
//    each parameter in decimal, left to right, the attributes adding up
//    (bright and dim exclude each other; the later one wins), 22/23/24/25/27
//    clearing theirs, 39/49 the default colours, 30..37/90..97 and
//    40..47/100..107 the 16 colours, 38;5;n and 48;5;n the 256 colours,
//    38;2;r;g;b and 48;2;r;g;b any colour. 7 there swaps the colours.
//    A parameter that names no function, or a colour whose numbers run out or
//    do not fit, changes nothing; the ones after it still count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/colour.h"

// Attribute flags. A single-parameter sequence sets exactly one of the first
// five; several parameters may set several.
namespace attr {
constexpr int normal = 0;
constexpr int blink = 2;
constexpr int bright = 4;
constexpr int dim = 8;
constexpr int reverse = 16;  // the game's reverse: kept, drawn as normal
constexpr int italic = 32;
constexpr int underline = 64;
constexpr int inverse = 128;  // a terminal's reverse video: the colours swap
}  // namespace attr

// Colour codes: 0 default, 0x31 red .. 0x37 white (the digits "31".."37"
// read as hexadecimal).
constexpr int code_default = 0;
constexpr int code_white = 0x37;

// A colour beyond the eight codes: 0 none (the code decides, or the default
// background), else a kind in the top byte and its value below.
namespace colour_ref {
constexpr uint32_t none = 0;
constexpr uint32_t indexed_kind = 1u << 24;  // 0..255, the 256-colour table
constexpr uint32_t direct_kind = 2u << 24;   // 0xRRGGBB
constexpr uint32_t indexed(int n) { return indexed_kind | uint32_t(n & 255); }
constexpr uint32_t direct(uint32_t rgb) { return direct_kind | (rgb & 0xFFFFFFu); }
}  // namespace colour_ref

struct text_style {
  int flags = attr::normal;
  int code = code_white;
  uint32_t foreground = colour_ref::none;  // when set, it wins over the code
  uint32_t background = colour_ref::none;
  bool operator==(const text_style&) const = default;
};

// Plain white: what a display starts with and a reset returns to.
constexpr text_style reset_style{attr::normal, code_white};

// The style after one "ESC [ parameter m", the parameter's decimal digits
// read as hexadecimal: the single-parameter reading above.
text_style apply_colour_code(text_style style, uint32_t parameter);
// The style after "ESC [ p1 ; p2 ; ... m" with two or more parameters, each
// read in decimal (an empty one is 0): the terminal reading above.
text_style apply_colour_codes(text_style style, const uint16_t* parameters, size_t count);

// The palette entry (0..23) for a code and flags: rows white, red, yellow,
// green, cyan, blue, purple, default; in each the dark one for dim, the
// bright one for bright, else the normal one. Unknown codes take the
// default row.
int palette_entry(int code, int flags);

// The colours a style is drawn in with a 24-entry palette. `painted` says
// whether the background was chosen by the text (a background colour or a
// terminal's reverse video); otherwise it is black, or the game's reverse
// grey, and only the panel's own fill shows.
struct style_colours {
  rgb foreground;
  rgb background;
  bool painted = false;
};
style_colours resolve_style(const text_style& style, const std::array<rgb, 24>& palette);
// One colour of the 256-colour table: 0..15 from the palette (0 black, 8
// the dark grey, 1..7 the normal and 9..15 the bright entries), then the
// 6 x 6 x 6 cube and the 24 greys.
rgb indexed_colour(int n, const std::array<rgb, 24>& palette);

// The colour codes of server text: the attribute flags, the colour codes
// and what one "ESC [ n m" sequence does to them. The parse of the escape
// sequences themselves is in text_pipeline.cpp; together they are the one
// place that decides how the server's codes colour text.
#pragma once

#include <cstdint>

// Attribute flags: exactly one at a time.
namespace attr {
constexpr int normal = 0;
constexpr int blink = 2;
constexpr int bright = 4;
constexpr int dim = 8;
constexpr int reverse = 16;
}  // namespace attr

// Colour codes: 0 default, 0x31 red .. 0x37 white (the digits "31".."37"
// read as hexadecimal).
constexpr int code_default = 0;
constexpr int code_white = 0x37;

struct text_style {
  int flags = attr::normal;
  int code = code_white;
  bool operator==(const text_style&) const = default;
};

// Plain white: what a display starts with and a reset returns to.
constexpr text_style reset_style{attr::normal, code_white};

// The style after one "ESC [ parameter m", the parameter's decimal digits
// read as hexadecimal. Only one parameter is understood.
text_style apply_colour_code(text_style style, uint32_t parameter);

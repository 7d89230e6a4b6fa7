#include "text/colour_codes.h"

text_style apply_colour_code(text_style style, uint32_t parameter) {
  switch (parameter) {
    case 0:
    case 0x22:
      style.flags = attr::normal;
      style.code = code_default;
      break;
    case 1: style.flags = attr::bright; break;
    case 2: style.flags = attr::dim; break;
    case 5: style.flags = attr::blink; break;
    case 7: style.flags = attr::reverse; break;
    default:
      if (parameter >= 0x31 && parameter <= 0x37) style.code = int(parameter);
      break;
  }
  return style;
}

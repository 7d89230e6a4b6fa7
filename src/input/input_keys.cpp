#include "input/input_keys.h"

#include <cstdio>

std::string_view walking_command(pad_key key) {
  switch (key) {
    case pad_key::home: return "northwest";
    case pad_key::up: return "north";
    case pad_key::page_up: return "northeast";
    case pad_key::left: return "west";
    case pad_key::right: return "east";
    case pad_key::end: return "southwest";
    case pad_key::down: return "south";
    case pad_key::page_down: return "southeast";
    case pad_key::begin:
    case pad_key::clear: return "scan -bk";
    case pad_key::add: return "up";
    case pad_key::subtract: return "down";
  }
  return {};
}

std::string function_key_alias(int number, bool control_or_meta, bool shift, bool alt) {
  if (alt || number < 1 || number > 12) return {};
  char word[8];
  std::snprintf(word, sizeof word, "%sf%02d", control_or_meta ? "c" : shift ? "s" : "", number);
  return word;
}

#include "tags.h"

namespace demo {

std::string colour_flash_payload(std::string_view args) {
  std::string payload = "colorflash ";
  payload += args;
  return payload;
}

void colour_flash(Message& out, std::string_view args) {
  out.tag(tag::event, colour_flash_payload(args));
}

void colour_flash_split(Message& out, std::string_view args, milliseconds delay) {
  out.split_tag(tag::event, colour_flash_payload(args), 2, delay);
}

void event(Message& out, std::string_view payload) { out.tag(tag::event, payload); }

void feature_switch(Message& out, std::string_view feature_and_action) {
  out.tag(tag::config, feature_and_action);
}

std::string exits_word(int exit_mask) {
  std::string word = "on ";
  word += static_cast<char>('A' + ((exit_mask >> 5) & 31));
  word += static_cast<char>('A' + (exit_mask & 31));
  return word;
}

void room_state(Message& out, std::string_view area, int exit_mask, milliseconds split_delay) {
  out.split_tag(tag::areaname, area, 4, split_delay);
  out.tag(tag::dirs, exits_word(exit_mask));
}

}  // namespace demo

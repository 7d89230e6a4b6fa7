/*
 * Builds the payloads of the out-of-band tags and appends them through Message::tag and split_tag,
 * which clean and frame them. Numbers are written in decimal, fields are separated by blanks, and
 * rows within one payload are separated by "\n". The helpers keep no state: each appends to the
 * Message it is given, in the order the client should read the tags.
 */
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

// Cutting after two characters of "event" leaves ";sev" in the current write and sends the rest of
// the tag at least `delay` later.
void colour_flash_split(Message& out, std::string_view args, milliseconds delay) {
  out.split_tag(tag::event, colour_flash_payload(args), 2, delay);
}

void event(Message& out, std::string_view payload) { out.tag(tag::event, payload); }

void feature_switch(Message& out, std::string_view feature_and_action) {
  out.tag(tag::config, feature_and_action);
}

// Only the low ten bits count. For mask 545, (545>>5)&31 is 17, giving 'R', and 545&31 is 1,
// giving 'B', so the word is "on RB".
std::string exits_word(int exit_mask) {
  std::string word = "on ";
  word += static_cast<char>('A' + ((exit_mask >> 5) & 31));
  word += static_cast<char>('A' + (exit_mask & 31));
  return word;
}

void sound(Message& out, std::string_view name, int version, bool preload) {
  std::string payload(name);
  payload += ' ';
  payload += std::to_string(version);
  if (preload) payload += " preload";
  out.tag(tag::sound, payload);
}

void vote_entry(Message& out, int number, std::string_view label, std::string_view address) {
  std::string payload(label);
  payload += '\n';
  payload += address;
  // The entry number becomes part of the tag name, as in "votemenu3".
  out.tag(std::string(tag::votemenu) + std::to_string(number), payload);
}

void room_state(Message& out, std::string_view area, int exit_mask, milliseconds split_delay) {
  out.split_tag(tag::areaname, area, 4, split_delay);
  out.tag(tag::dirs, exits_word(exit_mask));
}

void points(Message& out, const Points& p) {
  std::string payload;
  for (int v : {p.hp, p.max_hp, p.mana, p.max_mana, p.move, p.max_move}) {
    if (!payload.empty()) payload += ' ';
    payload += std::to_string(v);
  }
  out.tag(tag::hp, payload);
}

void experience(Message& out, std::span<const int> per_mille) {
  std::string payload;
  for (int v : per_mille) {
    if (!payload.empty()) payload += ' ';
    payload += std::to_string(v);
  }
  out.tag(tag::xpp, payload);
}

void enemy(Message& out, int percent, std::string_view name) {
  out.tag(tag::enemyhp, std::to_string(percent) + " " + std::string(name));
}

void no_enemy(Message& out) { out.tag(tag::enemyhp, ""); }

void sky(Message& out, SkyView view, int minute, std::string_view time_text) {
  std::string payload;
  payload += view.outdoors ? '1' : '0';
  payload += view.visible ? '1' : '0';
  payload += view.overcast ? '1' : '0';
  // The middle field is always 0. For example, outdoors, visible, not overcast, minute 75 and text
  // "dusk" give "110 0 75 dusk".
  payload += " 0 " + std::to_string(minute) + " ";
  payload += time_text;
  out.tag(tag::skystate, payload);
}

void icons(Message& out, std::string_view flags) { out.tag(tag::icons, flags); }

void group(Message& out, std::span<const GroupLine> members) {
  std::string payload;
  for (const GroupLine& m : members) {
    if (!payload.empty()) payload += '\n';
    const Points& p = m.points;
    // Every number is followed by a blank, so a row reads "20 30 5 10 40 50 " and then the name.
    // An empty span sends an empty payload.
    for (int v : {p.hp, p.max_hp, p.mana, p.max_mana, p.move, p.max_move}) payload += std::to_string(v) + " ";
    payload += m.name;
  }
  out.tag(tag::group, payload);
}

void hints(Message& out, std::span<const Hint> hints) {
  // The bclear tag goes out even when the span is empty.
  out.tag(tag::bclear);
  for (const Hint& h : hints) {
    std::string payload(h.label);
    payload += '\n';
    payload += h.command;
    out.tag("b" + std::to_string(h.slot), payload);
  }
}

void function_key(Message& out, int key, std::string_view description) {
  out.tag("bf" + std::to_string(key), description);
}

}  // namespace demo

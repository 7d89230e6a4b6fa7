// The out-of-band half of the demo world's answers: the tags that drive the
// client's panels and effects (area name, exit buttons, colour flashes,
// feature switches).  Each helper appends complete tags to a Message and no
// game text; the text half lives in texts.h and game.cpp.  The automap's
// tags are in map_tags.h; later panels (status bars, buttons) get their
// helpers here.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "protocol.h"

namespace demo {

// Colour flash arguments: start colour, then pairs of target colour and step
// count, colours as RRGGBB.
namespace flash {
// A dark red that fades to black.
inline constexpr std::string_view red = "400000 000000 10";
// Two segments: white fading to night blue, then on to black.
inline constexpr std::string_view lightning = "ffffff 000040 5 000000 8";
}  // namespace flash

// "colorflash " followed by the arguments: the payload of the event tag.
std::string colour_flash_payload(std::string_view args);
// ";sevent;colorflash <args>;eevent;"
void colour_flash(Message& out, std::string_view args);
// The same tag cut after ";sev", the rest in a write `delay` later.
void colour_flash_split(Message& out, std::string_view args, milliseconds delay);

// ";sevent;<payload>;eevent;" (the payload's first word is the event).
void event(Message& out, std::string_view payload);

// ";sconfig;<feature> <action>;econfig;": switches a client feature
// ("automap enable", "status_bar flash", ...).
void feature_switch(Message& out, std::string_view feature_and_action);
// The feature and action words the client knows, for the usage text.
inline constexpr std::string_view switch_features[] = {
    "automap",      "hint_buttons",      "fkey_buttons", "status_bar",       "popup_buttons",
    "main_window",  "input_window",      "direction_buttons", "exp_bar"};
inline constexpr std::string_view switch_actions[] = {"enable", "disable", "flash"};

// The exits word of the "dirs" tag: "on" and two characters carrying the
// ten-bit exit mask, five bits each, "A" standing for 0.
std::string exits_word(int exit_mask);
// What the client's automap and direction buttons need after a room is
// shown: the area name (cut inside its tag name, `split_delay` apart) and
// the exits.
// ";ssound;<name> <version>;esound;": the client plays the effect
// "soundpack/<name>.ogg", fetching it from the web site first when it does
// not have that version; with "preload" it only fetches it.
void sound(Message& out, std::string_view name, int version = 1, bool preload = false);

// ";svotemenu<n>;<label>\n<address>;evotemenu<n>;": entry n (1..8) of the
// client's vote menu; entry 1 replaces the whole menu.
void vote_entry(Message& out, int number, std::string_view label, std::string_view address);

void room_state(Message& out, std::string_view area, int exit_mask, milliseconds split_delay);

// ---- the status panels and the buttons ------------------------------------------

struct Points {
  int hp, max_hp, mana, max_mana, move, max_move;
};
// ";shp;<hp> <max> <mana> <max> <move> <max>;ehp;"
void points(Message& out, const Points& p);
// ";sxpp;<per mille> ...;expp;": how far each of the player's classes is
// towards its next level (1000 is full).
void experience(Message& out, std::span<const int> per_mille);
// ";senemyhp;<percent> <name>;eenemyhp;"; no name: the fight is over (an
// empty payload).
void enemy(Message& out, int percent, std::string_view name);
void no_enemy(Message& out);
// ";sskystate;<flags> <spare> <minute> <time>;eskystate;": flags are three
// characters 0/1: outdoors, sky visible, overcast.
struct SkyView {
  bool outdoors;
  bool visible;
  bool overcast;
};
void sky(Message& out, SkyView view, int minute, std::string_view time_text);
// ";sicons;<five characters 0/1>;eicons;"
void icons(Message& out, std::string_view flags);
// One member line of the group tag.
struct GroupLine {
  Points points;
  std::string_view name;  // a leading "." or "-" makes a compact row
};
// ";sgroup;<lines>;egroup;"; no lines: the group is gone.
void group(Message& out, std::span<const GroupLine> members);
// ";tbclear;", then ";sb<n>;<label>\n<command>;eb<n>;" per hint.
struct Hint {
  int slot;  // 1..12
  std::string_view label;
  std::string_view command;
};
void hints(Message& out, std::span<const Hint> hints);
// ";sbf<n>;<description>;ebf<n>;"
void function_key(Message& out, int key, std::string_view description);

}  // namespace demo

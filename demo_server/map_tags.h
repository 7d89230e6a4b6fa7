// The automap's tags: the "map" payload that describes the 23 x 23 grid of
// cells around the player (11 x 11 rooms, the borders between them and the
// corners), the wall bump of "walkfail", and the combat switch.  Built from
// MapData only; the game decides when they are sent.
#pragma once

#include <optional>
#include <string>

#include "map_data.h"
#include "protocol.h"

namespace demo {

// The first character of a map says which way the player has just walked,
// so the client can slide the old picture out: "A".."H" for north, east,
// south, west, northeast, southeast, southwest, northwest.  Anything else
// (here "@": arriving by login, recall or a ladder) shows the map at once.
char movement_code(std::optional<Dir> walked);
// The same order as a number 0..7 for "walkfail"; nothing for up and down.
std::optional<int> bump_index(Dir d);

// The whole payload: movement code, the borders between rooms above each
// other (12 rows of 11), between rooms side by side (11 rows of 12), the two
// diagonals of every corner (12 rows of 12 each), the rooms (11 rows of 11,
// four characters each: terrain, markers, seed, spare), and after climbing
// a growing ("A", up) or shrinking ("B", down) square.  Every value v goes
// out as the character 64 + v, so a payload never holds a ";".
std::string map_payload(const MapData& map, RoomId centre, std::optional<Dir> walked);

// ";smap;<payload>;emap;", whole or, with a non-zero `cut`, cut after that
// many characters of the payload, the rest in a write `delay` later.
void map_tag(Message& out, const std::string& payload, std::size_t cut = 0,
             milliseconds delay = milliseconds{0});
// ";swalkfail;<index>;ewalkfail;"
void walkfail(Message& out, int index);
// ";tcombat;" and ";tncombat;": the automap's title shows the fight.
void combat_starts(Message& out);
void combat_ends(Message& out);

}  // namespace demo

#include "world.h"

#include <cassert>
#include <iterator>

namespace demo {

namespace {

constexpr RoomId X = no_room;

// Exits in the order north, east, south, west, up, down.
// Texts may contain ";": the protocol layer doubles it on the wire.
constexpr Room rooms[] = {
    {0, "The Market Square", "Varnholm Town", Colour::yellow,
     "Cobbles worn smooth by a thousand carts spread out around a dry stone\n"
     "fountain.  A chalked sign by the well reads: \"Fresh bread; cheap ale; no\n"
     "credit\".  Lanes lead off in every direction, and a ladder climbs to the\n"
     "watchtower above.",
     {1, 2, 3, 4, 5, X}},
    {1, "The North Gate", "Varnholm Town", Colour::white,
     "Two iron-bound doors stand open to the moorland beyond.  A bored guard\n"
     "leans on his halberd and counts the crows; he has reached forty-one.",
     {X, X, 0, X, X, X}},
    {2, "The Smithy", "Varnholm Town", Colour::red,
     "Heat rolls out of the forge in waves.  Horseshoes, hinges and one very\n"
     "ambitious sword hang from the rafters; the anvil rings even when nobody\n"
     "is near it.",
     {X, X, X, 0, X, X}},
    {3, "The Riverside Wharf", "Varnholm Docks", Colour::cyan,
     "Grey water slaps against tarred pilings.  Fishing boats bob at their\n"
     "moorings, and a trapdoor in the planking opens onto a cellar below.",
     {0, X, X, X, X, 6}},
    {4, "The Temple Garden", "Varnholm Town", Colour::green,
     "Neat rows of herbs grow between white gravel paths.  A moss-covered\n"
     "statue of the harvest goddess watches over a small pond full of lazy\n"
     "golden carp.",
     {X, 0, X, X, X, X}},
    {5, "Atop the Watchtower", "Varnholm Town", Colour::blue,
     "Wind tugs at your cloak.  From up here you can see the whole town: the\n"
     "smoking forge to the east, the river to the south, and the moors rolling\n"
     "away to the north under a restless sky.",
     {X, X, X, X, X, 0}},
    {6, "A Damp Cellar", "Varnholm Docks", Colour::magenta,
     "Barrels of salted herring line the walls.  Something small scurries away\n"
     "from the light.  The only way out is back up the ladder.",
     {X, X, X, X, 3, X}},
};

constexpr bool rooms_well_formed() {
  const RoomId count = static_cast<RoomId>(std::size(rooms));
  for (RoomId i = 0; i < count; ++i) {
    if (rooms[i].id != i) return false;
    for (int d = 0; d < 6; ++d) {
      const RoomId to = rooms[i].exits[d];
      if (to == no_room) continue;
      if (to < 0 || to >= count) return false;
      const int back = d < 4 ? (d + 2) % 4 : (d == 4 ? 5 : 4);
      if (rooms[to].exits[back] != i) return false;  // every exit leads back
    }
  }
  return true;
}
static_assert(rooms_well_formed(), "room ids must equal their index and exits must pair up");

}  // namespace

std::string_view dir_name(Dir d) {
  static constexpr std::string_view names[] = {"north", "east", "south", "west", "up", "down"};
  return names[static_cast<int>(d)];
}

std::string_view dir_arrival(Dir d) {
  static constexpr std::string_view names[] = {"the north", "the east", "the south",
                                               "the west",  "above",    "below"};
  return names[static_cast<int>(d)];
}

Dir opposite(Dir d) {
  switch (d) {
    case Dir::north: return Dir::south;
    case Dir::east: return Dir::west;
    case Dir::south: return Dir::north;
    case Dir::west: return Dir::east;
    case Dir::up: return Dir::down;
    case Dir::down: return Dir::up;
  }
  return d;
}

int exit_bit(Dir d) {
  static constexpr int bits[] = {1, 4, 16, 64, 256, 512};
  return bits[static_cast<int>(d)];
}

RoomId World::start_room() const { return 0; }

const Room& World::room(RoomId id) const {
  assert(id >= 0 && id < static_cast<RoomId>(std::size(rooms)));
  return rooms[id];
}

RoomId World::exit(RoomId from, Dir d) const { return room(from).exits[static_cast<int>(d)]; }

int World::exit_mask(RoomId id) const {
  int mask = 0;
  for (Dir d : all_dirs)
    if (exit(id, d) != no_room) mask |= exit_bit(d);
  return mask;
}

std::string_view World::motd() const {
  return "Welcome to the Varnholm demo world.  Nothing you do here is saved;\n"
         "type 'help' for the few commands it knows.";
}

}  // namespace demo

// Where the demo world's rooms lie and what they look like on the automap:
// coordinates, terrain, roads and trails, special rooms, walled rooms and
// the doors between rooms.  Pure data and look-up, like world.h; turning it
// into the client's map payload is map_tags.h.
#pragma once

#include <optional>
#include <string>

#include "world.h"

namespace demo {

// Terrain values of the client's automap palette that this world uses.
namespace terrain {
inline constexpr int planks = 2;       // brown: wharf, ropewalk, mill
inline constexpr int garden = 15;      // leafy green
inline constexpr int light_forest = 4;
inline constexpr int forest = 5;
inline constexpr int deep_forest = 6;
inline constexpr int ford = 7;         // grey-blue shallows
inline constexpr int moor_grass = 8;
inline constexpr int cobbles = 10;     // light grey street
inline constexpr int stone = 11;       // grey walls and floors
inline constexpr int heather = 13;     // purple moor
inline constexpr int clearing = 17;
inline constexpr int lake = 18;        // deep blue
inline constexpr int river = 20;
inline constexpr int soot = 22;        // dark floors: smithy, cellars
inline constexpr int mud = 28;
inline constexpr int sand = 30;
}  // namespace terrain

// Room markers as the automap reads them.
namespace marker {
inline constexpr int special = 1;  // drawn as a star
inline constexpr int road = 2;
inline constexpr int trail = 4;
inline constexpr int exit_up = 8;
inline constexpr int exit_down = 16;
}  // namespace marker

// Kinds of boundary between two neighbouring rooms (and of each diagonal).
namespace border {
inline constexpr int none = 0;       // the ground runs on
inline constexpr int opening = 1;    // a wall with a doorway
inline constexpr int green_bar = 2;  // an open door or gate
inline constexpr int red_bar = 3;    // a locked door: no way through
inline constexpr int closed = 4;     // a wall, or a square corner
}  // namespace border

struct Place {
  int x = 0;      // grows eastwards
  int y = 0;      // grows southwards
  int level = 0;  // storeys: up is +1
};

struct MapRoom {
  RoomId id;
  Place at;
  int terrain;
  int markers;  // special, road, trail; the exits up and down are added from the world
  // Buildings, gardens and yards have walls: where they meet another room
  // there is a doorway or a wall, never open ground.
  bool walled;
};

// A door in a boundary, seen from `room` towards `dir` (one of the eight
// compass directions).  Green and plain doorways must be exits; a red-barred
// door is locked and must not be one.
struct Door {
  RoomId room;
  Dir dir;
  int kind;  // border::opening, green_bar or red_bar
};

class MapData {
 public:
  explicit MapData(const World& world) : world_(world) {}

  const World& world() const { return world_; }
  const MapRoom& room(RoomId id) const;
  // The room at a place, if there is one.
  RoomId room_at(Place p) const;
  // The room's markers, including its exits up and down.
  int markers(RoomId id) const;
  // Never 0 for a room: seeds the texture of its tile, so a room always
  // looks the same.
  int seed(RoomId id) const;
  // The boundary between `from` and its neighbour towards `dir` (a compass
  // direction); `from` may be no_room.
  int border_towards(Place from, Dir dir) const;
  // The door of that boundary, if any.
  std::optional<int> door(RoomId from, Dir dir) const;

  // Checks the map against the world: one room per place, every compass exit
  // leads to the neighbouring place, up and down to the place above and
  // below, doors lie between neighbours and agree with the exits.  An empty
  // string when all is well, else what is wrong.
  std::string check() const;

 private:
  const World& world_;
};

// The step a compass direction makes on the map; (0, 0) for up and down.
Place step_of(Dir d);

}  // namespace demo

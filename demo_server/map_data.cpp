#include "map_data.h"

#include <cassert>
#include <iterator>

namespace demo {

namespace {

using namespace terrain;
constexpr int road = marker::road;
constexpr int trail = marker::trail;
constexpr int special = marker::special;

// Level 0, from north to south (x grows eastwards):
//
//   y -5   Standing Stones (17)  .                   Old Tower (16; 20, 23 above)
//   y -4   .                     High Moor (13)      .
//   y -3   Heather Slope (14)    Milestone (12)      Black Bog (15)
//   y -2   Clearing (19)  .      Moor Road (11)      .
//   y -1   Forest Edge (18)  Graveyard (9)  North Gate (1)  Baker's Corner (7)
//   y  0                     Temple Garden (4)  Market Square (0)  Smithy (2)
//   y  1                     Ropewalk (10)  Riverside Wharf (3)  Fishmarket (8)  Salt Store (29)
//   y  2   Watermill (28)  Mill Race (26)  Ford (24)  River Varn (25)  Lake Shore (27)
//   y  3                                                                 Lake Varn (30)
//
// with the beeches (22) and the deep wood (21) west of the clearing and the
// forest edge.  The watchtower (5) is above the square, the cellar (6) below
// the wharf.  Rows are in room id order.
constexpr MapRoom map_rooms[] = {
    {0, {0, 0, 0}, cobbles, road, false},
    {1, {0, -1, 0}, stone, road, true},  // the gatehouse
    {2, {1, 0, 0}, soot, 0, true},
    {3, {0, 1, 0}, planks, road, false},
    {4, {-1, 0, 0}, garden, special, true},
    {5, {0, 0, 1}, stone, 0, true},
    {6, {0, 1, -1}, soot, 0, true},
    {7, {1, -1, 0}, mud, 0, true},
    {8, {1, 1, 0}, cobbles, road, false},
    {9, {-1, -1, 0}, moor_grass, trail, true},  // behind the churchyard wall
    {10, {-1, 1, 0}, planks, 0, true},
    {11, {0, -2, 0}, heather, road, false},
    {12, {0, -3, 0}, heather, road, false},
    {13, {0, -4, 0}, heather, road, false},
    {14, {-1, -3, 0}, heather, trail, false},
    {15, {1, -3, 0}, mud, 0, false},
    {16, {1, -5, 0}, stone, 0, true},
    {17, {-1, -5, 0}, moor_grass, special | trail, false},
    {18, {-2, -1, 0}, light_forest, trail, false},
    {19, {-2, -2, 0}, clearing, special | trail, false},
    {20, {1, -5, 1}, stone, 0, true},
    {21, {-3, -1, 0}, deep_forest, 0, false},
    {22, {-3, -2, 0}, forest, 0, false},
    {23, {1, -5, 2}, stone, 0, true},
    {24, {0, 2, 0}, ford, road, false},
    {25, {1, 2, 0}, river, 0, false},
    {26, {-1, 2, 0}, river, 0, false},
    {27, {2, 2, 0}, sand, trail, false},
    {28, {-2, 2, 0}, planks, special, true},
    {29, {2, 1, 0}, soot, 0, true},
    {30, {3, 3, 0}, lake, 0, false},
};

constexpr Door doors[] = {
    {1, Dir::north, border::green_bar},    // the town gate, open by day
    {9, Dir::west, border::green_bar},     // the graveyard's lychgate
    {16, Dir::southwest, border::green_bar},  // the tower door, on the diagonal
    {8, Dir::east, border::red_bar},       // the salt store, barred
};

constexpr bool rows_in_id_order() {
  for (std::size_t i = 0; i < std::size(map_rooms); ++i)
    if (map_rooms[i].id != static_cast<RoomId>(i)) return false;
  return true;
}
static_assert(rows_in_id_order(), "map rows must be in room id order");

constexpr bool same(Place a, Place b) { return a.x == b.x && a.y == b.y && a.level == b.level; }

Place moved(Place p, Dir d) {
  const Place s = step_of(d);
  p.x += s.x;
  p.y += s.y;
  if (d == Dir::up) ++p.level;
  if (d == Dir::down) --p.level;
  return p;
}

bool compass(Dir d) { return static_cast<int>(d) < 8; }

}  // namespace

Place step_of(Dir d) {
  switch (d) {
    case Dir::north: return {0, -1, 0};
    case Dir::northeast: return {1, -1, 0};
    case Dir::east: return {1, 0, 0};
    case Dir::southeast: return {1, 1, 0};
    case Dir::south: return {0, 1, 0};
    case Dir::southwest: return {-1, 1, 0};
    case Dir::west: return {-1, 0, 0};
    case Dir::northwest: return {-1, -1, 0};
    case Dir::up:
    case Dir::down: break;
  }
  return {};
}

const MapRoom& MapData::room(RoomId id) const {
  assert(id >= 0 && id < static_cast<RoomId>(std::size(map_rooms)));
  return map_rooms[id];
}

RoomId MapData::room_at(Place p) const {
  for (const MapRoom& r : map_rooms)
    if (same(r.at, p)) return r.id;
  return no_room;
}

int MapData::markers(RoomId id) const {
  int m = room(id).markers;
  if (world_.exit(id, Dir::up) != no_room) m |= marker::exit_up;
  if (world_.exit(id, Dir::down) != no_room) m |= marker::exit_down;
  return m;
}

int MapData::seed(RoomId id) const {
  // 1..61: each goes out as one printable character.
  return 1 + (id * 37 + 11) % 61;
}

std::optional<int> MapData::door(RoomId from, Dir dir) const {
  const RoomId to = room_at(moved(room(from).at, dir));
  for (const Door& d : doors) {
    if (d.room == from && d.dir == dir) return d.kind;
    if (to != no_room && d.room == to && d.dir == opposite(dir)) return d.kind;
  }
  return std::nullopt;
}

int MapData::border_towards(Place from, Dir dir) const {
  const RoomId a = room_at(from);
  const RoomId b = room_at(moved(from, dir));
  if (a == no_room && b == no_room) return border::none;
  if (a != no_room) {
    if (const auto kind = door(a, dir)) return *kind;
  } else if (const auto kind = door(b, opposite(dir))) {
    return *kind;
  }
  const bool walled = (a != no_room && room(a).walled) || (b != no_room && room(b).walled);
  const bool diagonal = static_cast<int>(dir) % 2 == 1;
  if (a != no_room && b != no_room && world_.exit(a, dir) == b)
    return walled ? border::opening : border::none;
  // A corner without a passage is square; open ground at the edge of the
  // known world simply fades out, two rooms without a way between them are
  // walled off.
  if (diagonal || walled || (a != no_room && b != no_room)) return border::closed;
  return border::none;
}

std::string MapData::check() const {
  const RoomId count = world_.room_count();
  if (static_cast<RoomId>(std::size(map_rooms)) != count) return "the map and the world differ in size";
  for (RoomId i = 0; i < count; ++i) {
    const std::string name(world_.room(i).name);
    if (room_at(room(i).at) != i) return name + " shares its place";
    if (seed(i) <= 0 || seed(i) > 62) return name + " has no usable seed";
    for (Dir d : all_dirs) {
      const RoomId to = world_.exit(i, d);
      if (to != no_room && !same(room(to).at, moved(room(i).at, d)))
        return name + ": the exit " + std::string(dir_name(d)) + " does not lead next door";
    }
  }
  for (const Door& d : doors) {
    const std::string name(world_.room(d.room).name);
    if (!compass(d.dir)) return name + ": doors are in compass directions";
    const RoomId to = room_at(moved(room(d.room).at, d.dir));
    if (to == no_room) return name + ": a door to nowhere";
    const bool exit = world_.exit(d.room, d.dir) == to;
    if (exit != (d.kind != border::red_bar))
      return name + ": only a red-barred door may be without an exit";
  }
  return {};
}

}  // namespace demo

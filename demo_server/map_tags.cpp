#include "map_tags.h"

namespace demo {

namespace {

// The grid is 23 cells square with the player's room in the middle; rooms
// sit on odd cells, so the view reaches five rooms each way.
constexpr int cells = 23;
constexpr int centre_cell = 11;

char value(int v) { return static_cast<char>('@' + v); }

// The place of a cell's room, counted in whole rooms from the player;
// `cell` must be odd.
int room_offset(int cell) { return (cell - centre_cell) / 2; }

Place offset(Place p, int dx, int dy) { return {p.x + dx, p.y + dy, p.level}; }

void end_row(std::string& s) { s += '\n'; }

}  // namespace

char movement_code(std::optional<Dir> walked) {
  if (walked) {
    if (const auto i = bump_index(*walked)) return static_cast<char>('A' + *i);
  }
  return '@';
}

std::optional<int> bump_index(Dir d) {
  switch (d) {
    case Dir::north: return 0;
    case Dir::east: return 1;
    case Dir::south: return 2;
    case Dir::west: return 3;
    case Dir::northeast: return 4;
    case Dir::southeast: return 5;
    case Dir::southwest: return 6;
    case Dir::northwest: return 7;
    case Dir::up:
    case Dir::down: break;
  }
  return std::nullopt;
}

std::string map_payload(const MapData& map, RoomId centre, std::optional<Dir> walked) {
  const Place here = map.room(centre).at;
  std::string s;
  s.reserve(1200);
  s += movement_code(walked);
  // Borders between a room and the one south of it: the cell at even y
  // separates rows y - 1 and y + 1.
  for (int y = 0; y < cells; y += 2) {
    for (int x = 1; x < cells; x += 2)
      s += value(map.border_towards(offset(here, room_offset(x), room_offset(y - 1)), Dir::south));
    end_row(s);
  }
  // Borders between a room and the one east of it.
  for (int y = 1; y < cells; y += 2) {
    for (int x = 0; x < cells; x += 2)
      s += value(map.border_towards(offset(here, room_offset(x - 1), room_offset(y)), Dir::east));
    end_row(s);
  }
  // Corners: first every northwest-southeast diagonal, then every
  // northeast-southwest one.
  for (int y = 0; y < cells; y += 2) {
    for (int x = 0; x < cells; x += 2)
      s += value(map.border_towards(offset(here, room_offset(x - 1), room_offset(y - 1)), Dir::southeast));
    end_row(s);
  }
  for (int y = 0; y < cells; y += 2) {
    for (int x = 0; x < cells; x += 2)
      s += value(map.border_towards(offset(here, room_offset(x + 1), room_offset(y - 1)), Dir::southwest));
    end_row(s);
  }
  for (int y = 1; y < cells; y += 2) {
    for (int x = 1; x < cells; x += 2) {
      const RoomId r = map.room_at(offset(here, room_offset(x), room_offset(y)));
      if (r == no_room) {
        s += "@@@@";
        continue;
      }
      s += value(map.room(r).terrain);
      s += value(map.markers(r));
      s += value(map.seed(r));
      s += value(0);
    }
    end_row(s);
  }
  // Climbing shows the new storey as a square growing out of the old one,
  // going down as one shrinking into it.
  if (walked == Dir::up) s += 'A';
  if (walked == Dir::down) s += 'B';
  return s;
}

void map_tag(Message& out, const std::string& payload, std::size_t cut, milliseconds delay) {
  if (cut == 0 || cut >= payload.size())
    out.tag(tag::map, payload);
  else
    out.split_payload_tag(tag::map, payload, cut, delay);
}

void walkfail(Message& out, int index) { out.tag(tag::walkfail, std::to_string(index)); }

void combat_starts(Message& out) { out.tag(tag::combat); }

void combat_ends(Message& out) { out.tag(tag::ncombat); }

}  // namespace demo

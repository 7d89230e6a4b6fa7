// The demo world's data: rooms, their texts and exits.  Pure data and look-up;
// no protocol bytes and no players here.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "protocol.h"

namespace demo {

enum class Dir { north, east, south, west, up, down };
inline constexpr std::array<Dir, 6> all_dirs = {Dir::north, Dir::east, Dir::south,
                                                Dir::west,  Dir::up,   Dir::down};
std::string_view dir_name(Dir d);           // "north"
std::string_view dir_arrival(Dir d);        // "the south" : where one arrives from
Dir opposite(Dir d);
// Bit of the client's ten-bit exit mask: 1 north, 4 east,
// 16 south, 64 west, 256 up, 512 down.
int exit_bit(Dir d);

using RoomId = int;
inline constexpr RoomId no_room = -1;

struct Room {
  RoomId id;
  std::string_view name;
  std::string_view area;
  Colour colour;  // colour of the room's name
  std::string_view description;
  std::array<RoomId, 6> exits;  // by Dir, no_room when closed
};

class World {
 public:
  RoomId start_room() const;
  const Room& room(RoomId id) const;  // id must be valid
  RoomId exit(RoomId from, Dir d) const;
  int exit_mask(RoomId id) const;
  std::string_view motd() const;  // message of the day after login
};

}  // namespace demo

// The demo world's data: rooms, their texts and exits.  Pure data and look-up;
// no protocol bytes and no players here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "protocol.h"

namespace demo {

// The ten directions, in the bit order of the client's exit mask (north 1,
// northeast 2, east 4, ... northwest 128, up 256, down 512), so that a
// direction's bit is 1 << its index.
enum class Dir { north, northeast, east, southeast, south, southwest, west, northwest, up, down };
inline constexpr std::size_t dir_count = 10;
inline constexpr std::array<Dir, dir_count> all_dirs = {
    Dir::north, Dir::northeast, Dir::east,      Dir::southeast, Dir::south,
    Dir::southwest, Dir::west,  Dir::northwest, Dir::up,        Dir::down};
std::string_view dir_name(Dir d);           // "northeast"
std::string_view dir_arrival(Dir d);        // "the southwest" : where one arrives from
Dir opposite(Dir d);
int exit_bit(Dir d);

using RoomId = int;
inline constexpr RoomId no_room = -1;

struct Room {
  RoomId id;
  std::string_view name;
  std::string_view area;
  Colour colour;  // colour of the room's name
  std::string_view description;
  std::array<RoomId, dir_count> exits;  // by Dir, no_room when closed
  // Arguments of a colour flash the client gets on arriving here (start
  // colour, target colour, steps, ...); empty for none.
  std::string_view arrival_flash = {};
};

class World {
 public:
  RoomId start_room() const;
  int room_count() const;  // ids are 0 .. room_count() - 1
  const Room& room(RoomId id) const;  // id must be valid
  RoomId exit(RoomId from, Dir d) const;
  int exit_mask(RoomId id) const;
  std::string_view motd() const;  // the welcome that opens the message of the day
};

}  // namespace demo

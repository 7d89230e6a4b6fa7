/*
 * Holds the demo world as a compile-time table of rooms indexed by RoomId, with World's methods
 * and the direction helpers reading from it. Two static_asserts check the table when it is
 * compiled. Every room's id must equal its position, every exit must point inside the table and
 * reach a room with an exit straight back, and at least one description must hold an unbroken run
 * of 300 or more bytes. World keeps no state of its own, and room() is the one place that turns an
 * id into a Room, so exit and exit_mask inherit its assert on the id.
 */
#include "world.h"

#include <cassert>
#include <iterator>

#include "tags.h"

namespace demo {

namespace {

// A one-letter alias for no_room keeps each ten-entry exit row aligned and readable; the anonymous
// namespace keeps it inside this file.
constexpr RoomId X = no_room;

// The town is a three-by-three block around the market square, which has a
// lane in every one of the eight compass directions (the keypad walks them
// all); the outer ring is joined north-south and east-west only.
//
//   Old Graveyard (9)   North Gate (1)       Baker's Corner (7)
//   Temple Garden (4)   Market Square (0)    Smithy (2)
//   Ropewalk (10)       Riverside Wharf (3)  Fishmarket (8)
//
// The watchtower (5) is above the square, the cellar (6) below the wharf.
// The moor and the old tower lie north of the gate, Hollow Wood west of the
// graveyard, the river and Lake Varn south of the wharf; map_data.cpp has
// every room's place.
//
// Exits in the order north, northeast, east, southeast, south, southwest,
// west, northwest, up, down.
// Texts may contain ";": the protocol layer doubles it on the wire.
constexpr Room rooms[] = {
    {0, "The Market Square", "Varnholm Town", Colour::yellow,
     "Cobbles worn smooth by a thousand carts spread out around a dry stone\n"
     "fountain.  A chalked sign by the well reads: \"Fresh bread; cheap ale; no\n"
     "credit\".  Lanes lead off in every direction, and a ladder climbs to the\n"
     "watchtower above.",
     {1, 7, 2, 8, 3, 10, 4, 9, 5, X}},
    {1, "The North Gate", "Varnholm Town", Colour::white,
     "Two iron-bound doors stand open to the moorland beyond.  A bored guard\n"
     "leans on his halberd and counts the crows; he has reached forty-one.",
     {11, X, 7, X, 0, X, 9, X, X, X}},
    {2, "The Smithy", "Varnholm Town", Colour::red,
     "Heat rolls out of the forge in waves.  Horseshoes, hinges and one very\n"
     "ambitious sword hang from the rafters; the anvil rings even when nobody\n"
     "is near it.",
     {7, X, X, X, 8, X, 0, X, X, X}},
    {3, "The Riverside Wharf", "Varnholm Docks", Colour::cyan,
     "Grey water slaps against tarred pilings.  Fishing boats bob at their\n"
     "moorings, and a trapdoor in the planking opens onto a cellar below.",
     {0, X, 8, X, 24, X, 10, X, X, 6}},
    {4, "The Temple Garden", "Varnholm Town", Colour::green,
     "Neat rows of herbs grow between white gravel paths.  A moss-covered\n"
     "statue of the harvest goddess watches over a small pond full of lazy\n"
     "golden carp.",
     {9, X, 0, X, 10, X, X, X, X, X}},
    // One long paragraph without line breaks, which the client wraps itself;
    // and a storm that greets every visitor with a flash.
    {5, "Atop the Watchtower", "Varnholm Town", Colour::blue,
     "Wind tugs at your cloak and a storm is building over the moors.  From up "
     "here you can see the whole town laid out like a map: the smoking forge and "
     "the baker's ovens to the east, the wharf and the slow grey river to the "
     "south, the leaning stones of the graveyard and the neat temple garden to "
     "the west, and the moors rolling away to the north under a restless, "
     "bruise-coloured sky in which lightning flickers from cloud to cloud.  Every "
     "so often a fork of it strikes close enough to light the whole tower white.",
     {X, X, X, X, X, X, X, X, X, 0}, flash::lightning},
    {6, "A Damp Cellar", "Varnholm Docks", Colour::magenta,
     "Barrels of salted herring line the walls.  Something small scurries away\n"
     "from the light.  The only way out is back up the ladder.",
     {X, X, X, X, X, X, X, X, 3, X}},
    {7, "The Baker's Corner", "Varnholm Town", Colour::yellow,
     "The smell of warm rye loaves drifts out of an open half-door.  Flour dusts\n"
     "the cobbles white, and a cat sleeps on the warm sill of the oven vent.",
     {X, X, X, X, 2, 0, 1, X, X, X}},
    {8, "The Fishmarket", "Varnholm Docks", Colour::cyan,
     "Trestle tables sag under the morning's catch.  Gulls wheel overhead,\n"
     "waiting for a fishwife to look the other way.",
     {2, X, X, X, X, X, 3, 0, X, X}},
    {9, "The Old Graveyard", "Varnholm Town", Colour::white,
     "Lichen-covered headstones lean at tired angles in the long grass.  Most\n"
     "of the names have worn away; one reads only \"Here lies a demo\".",
     {X, X, 1, 0, 4, X, 18, X, X, X}},
    {10, "The Ropewalk", "Varnholm Docks", Colour::green,
     "A long, low shed where hemp is twisted into rope for the boats.  Coils\n"
     "of it hang from pegs the whole length of the wall.",
     {4, 0, 3, X, X, X, X, X, X, X}},

    // ---- north of the gate: the moor and the old tower
    {11, "The Moor Road", "Varnholm Moor", Colour::yellow,
     "A rutted road runs north from the town gate into open heather.  Behind\n"
     "you the gate stands open; ahead the land rises towards a lonely tower.",
     {12, X, X, X, 1, X, X, X, X, X}},
    {12, "A Milestone on the Moor Road", "Varnholm Moor", Colour::yellow,
     "A lichened milestone reads \"Varnholm 1\" on one face and nothing at all\n"
     "on the other.  Sheep tracks wander off west; to the east the ground\n"
     "turns black and wet.",
     {13, X, 15, X, 11, X, 14, X, X, X}},
    {13, "The High Moor", "Varnholm Moor", Colour::magenta,
     "Wind hisses through the heather.  The road ends at a stile; a path runs\n"
     "northeast to the old tower, another northwest to a ring of stones.",
     {X, 16, X, X, 12, X, X, 17, X, X}},
    {14, "A Heather Slope", "Varnholm Moor", Colour::magenta,
     "A sheep trail zig-zags down the slope towards the dark line of a wood\n"
     "to the southwest.",
     {X, X, 12, X, X, 19, X, X, X, X}},
    {15, "The Black Bog", "Varnholm Moor", Colour::blue,
     "Peat water oozes around your boots.  Somewhere out in the mire a bird\n"
     "laughs at you; the only firm ground is the road to the west.",
     {X, X, X, X, X, X, 12, X, X, X}},
    {16, "The Old Tower", "The Old Tower", Colour::white,
     "A round hall of rough grey stone.  The open door looks southwest over\n"
     "the moor, and worn steps spiral up into the dark.",
     {X, X, X, X, X, 13, X, X, 20, X}},
    {17, "The Standing Stones", "Varnholm Moor", Colour::magenta,
     "Nine grey stones lean together in a ring.  The grass inside the ring is\n"
     "short and green, as if somebody mowed it last night.",
     {X, X, X, 13, X, X, X, X, X, X}},
    // ---- west of the graveyard: Hollow Wood
    {18, "The Forest Edge", "Hollow Wood", Colour::green,
     "Beech and birch crowd up to the graveyard wall; its lychgate stands open\n"
     "to the east.  A trail leads north and west into the trees.",
     {19, X, 9, X, X, X, 21, X, X, X}},
    {19, "A Woodcutter's Clearing", "Hollow Wood", Colour::green,
     "Stumps and a neat stack of logs; an axe is sunk in a chopping block.\n"
     "Through a gap in the trees a trail climbs northeast onto the moor.",
     {X, 14, X, X, 18, X, 22, X, X, X}},
    {20, "The Old Tower, Upper Room", "The Old Tower", Colour::white,
     "Dusty shelves and a broken loom.  The steps go on up to the roof and\n"
     "down to the hall.",
     {X, X, X, X, X, X, X, X, 23, 16}},
    {21, "Deep in Hollow Wood", "Hollow Wood", Colour::green,
     "Old trees shut out the sky.  Something rustles in the undergrowth and\n"
     "then thinks better of it.",
     {22, X, 18, X, X, X, X, X, X, X}},
    {22, "Among the Old Beeches", "Hollow Wood", Colour::green,
     "Grey trunks rise like the pillars of a hall.  Beech mast crunches under\n"
     "every step.",
     {X, X, 19, X, 21, X, X, X, X, X}},
    {23, "Top of the Old Tower", "The Old Tower", Colour::cyan,
     "The roof of the tower, ringed by a crumbling parapet.  The moor, the\n"
     "wood and the town lie spread out below you.",
     {X, X, X, X, X, X, X, X, X, 20}},
    // ---- south of the wharf: the river and the lake
    {24, "The Ford", "River Varn", Colour::cyan,
     "Flat stones make a crossing where the river runs wide and shallow.  The\n"
     "wharf is just to the north.",
     {3, X, 25, X, X, X, 26, X, X, X}},
    {25, "The River Varn", "River Varn", Colour::blue,
     "You wade waist-deep in cold brown water that tugs you gently east,\n"
     "towards the lake.",
     {X, X, 27, X, X, X, 24, X, X, X}},
    {26, "The Mill Race", "River Varn", Colour::blue,
     "The water quickens here, drawn west into the race of the watermill.",
     {X, X, 24, X, X, X, 28, X, X, X}},
    {27, "The Lake Shore", "River Varn", Colour::yellow,
     "A strip of pale sand where the river opens into Lake Varn.  A storehouse\n"
     "stands to the north; the water stretches away to the southeast.",
     {29, X, X, 30, X, X, 25, X, X, X}},
    {28, "The Watermill", "River Varn", Colour::yellow,
     "The great wheel creaks and splashes; the millstones grumble overhead and\n"
     "flour hangs in the air like mist.",
     {X, X, 26, X, X, X, X, X, X, X}},
    {29, "The Salt Store", "Varnholm Docks", Colour::white,
     "Sacks of salt are piled to the rafters.  The door to the fishmarket in\n"
     "the west wall is barred from the other side.",
     {X, X, X, X, 27, X, X, X, X, X}},
    {30, "Lake Varn", "River Varn", Colour::blue,
     "You swim in deep, still water.  Far below, something large and pale\n"
     "turns over and is gone.",
     {X, X, X, X, X, X, X, 27, X, X}},
};

// Index of the opposite direction. The eight compass points sit in clockwise order, so the
// opposite is four steps round: north 0 gives 4 (south), west 6 gives (6 + 4) % 8 = 2 (east), and
// northwest 7 gives 3 (southeast). Up 8 and down 9 swap; any other value of 8 or more also yields
// 8, so only 0 to 9 give a meaningful answer.
constexpr int opposite_index(int d) { return d < 8 ? (d + 4) % 8 : (d == 8 ? 9 : 8); }

// Runs entirely at compile time over the constexpr table, so a broken room list stops the build
// rather than showing up when a player walks.
constexpr bool rooms_well_formed() {
  const RoomId count = static_cast<RoomId>(std::size(rooms));
  for (RoomId i = 0; i < count; ++i) {
    // room() indexes the array by id, so an id that differs from its position would return the
    // wrong room.
    if (rooms[i].id != i) return false;
    for (int d = 0; d < static_cast<int>(dir_count); ++d) {
      const RoomId to = rooms[i].exits[d];
      // A closed exit needs no partner.
      if (to == no_room) continue;
      // Checked before rooms[to] is read, so a stray id fails the check instead of indexing
      // outside the array.
      if (to < 0 || to >= count) return false;
      // Example: the square's north exit (index 0) is room 1, so room 1's south slot (index 4)
      // must hold 0. Likewise the wharf's down exit reaches the cellar, whose up slot must name
      // the wharf. One-way passages are therefore rejected.
      if (rooms[to].exits[opposite_index(d)] != i) return false;  // every exit leads back
    }
  }
  return true;
}
// Any edit to the table that breaks these rules makes the build fail with this message.
static_assert(rooms_well_formed(), "room ids must equal their index and exits must pair up");

// The client must get at least one paragraph it has to wrap by itself.
constexpr bool has_long_paragraph() {
  for (const Room& r : rooms) {
    // run counts the bytes since the last line feed and starts at zero for each room, so a run
    // never joins across two descriptions.
    std::size_t run = 0;
    for (char ch : r.description) {
      // A line feed resets the count and any other byte adds one, so a multi-byte character counts
      // once per byte.
      run = ch == '\n' ? 0 : run + 1;
      // The watchtower's description is written as adjacent literals with no line feed, which the
      // compiler joins into one long line that passes this test. The first room that passes ends
      // the scan.
      if (run >= 300) return true;
    }
  }
  return false;
}
// Keeps the test paragraph from being lost in later edits: splitting the watchtower text into
// short lines would fail the build.
static_assert(has_long_paragraph(), "one description must be a single line of 300+ characters");

}  // namespace

// Looks the name up by the enum's underlying value. The array follows the Dir order, so d must be
// one of the ten enumerators.
std::string_view dir_name(Dir d) {
  static constexpr std::string_view names[] = {"north", "northeast", "east", "southeast",
                                               "south", "southwest", "west", "northwest",
                                               "up",    "down"};
  return names[static_cast<int>(d)];
}

// Same order as dir_name; the compass entries carry "the", and the vertical ones read "above" and
// "below".
std::string_view dir_arrival(Dir d) {
  static constexpr std::string_view names[] = {
      "the north", "the northeast", "the east", "the southeast", "the south",
      "the southwest", "the west", "the northwest", "above", "below"};
  return names[static_cast<int>(d)];
}

// Converts through the integer helper: Dir::east (2) gives 6, which is Dir::west, and Dir::down
// gives Dir::up.
Dir opposite(Dir d) { return static_cast<Dir>(opposite_index(static_cast<int>(d))); }

// One bit per direction at its index: southeast (3) gives 8, up (8) gives 256 and down (9) gives
// 512.
int exit_bit(Dir d) { return 1 << static_cast<int>(d); }

// The market square, id 0, which has a lane leaving in every compass direction.
RoomId World::start_room() const { return 0; }

// Derived from the table, so adding a room needs no change here; with rooms 0 to 30 it returns 31.
int World::room_count() const { return static_cast<int>(std::size(rooms)); }

const Room& World::room(RoomId id) const {
  // Precondition: id is in 0 .. room_count() - 1. The assert checks this only in builds without
  // NDEBUG.
  assert(id >= 0 && id < static_cast<RoomId>(std::size(rooms)));
  return rooms[id];
}

// Goes through room(), so from must be a valid id; the result is no_room for a closed exit.
RoomId World::exit(RoomId from, Dir d) const { return room(from).exits[static_cast<int>(d)]; }

// Builds the client's exit mask by setting exit_bit for each open exit. The market square, open in
// all eight compass directions and up but not down, sets bits 0 to 8 and gives 511. The cellar,
// open only upward, gives 256.
int World::exit_mask(RoomId id) const {
  int mask = 0;
  for (Dir d : all_dirs)
    if (exit(id, d) != no_room) mask |= exit_bit(d);
  return mask;
}

// A string literal, so the returned view stays valid for the whole run of the program.
std::string_view World::motd() const {
  return "Welcome to the Varnholm demo world.  Nothing you do here is saved;\n"
         "type 'help' for the few commands it knows, 'help me' for more.";
}

}  // namespace demo

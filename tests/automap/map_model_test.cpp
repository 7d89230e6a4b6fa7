// The map model: the payload decoder, the scroll and transition animations
// with their queue and catch-up bonus, wall bumps, exits and sizes.
#include "automap/map_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every payload row is a run of one repeated character, so the tests build rows with this.
std::string repeat(char c, int n) { return std::string(size_t(n), c); }

// A complete payload: every border of a section holds the same character,
// every room the same four-character entry.
std::string full_map(char move, char vertical, char horizontal, char nwse, char nesw, const std::string& room,
                     const std::string& tail) {
  // Byte 0 is the movement code. The sections follow the grid's parity classes: 12 rows of 11
  // vertical links go to even rows at odd columns, and 11 rows of 12 horizontal links go to odd
  // rows at even columns. Next come two sets of 12 by 12 corner halves, then 11 rows of 11
  // four-character rooms.
  std::string p(1, move);
  for (int i = 0; i < 12; ++i) p += repeat(vertical, 11) + "\n";
  for (int i = 0; i < 11; ++i) p += repeat(horizontal, 12) + "\n";
  for (int i = 0; i < 12; ++i) p += repeat(nwse, 12) + "\n";
  for (int i = 0; i < 12; ++i) p += repeat(nesw, 12) + "\n";
  // A room row is 44 characters, four per room, the same width as map_with_terrain's room lines.
  for (int i = 0; i < 11; ++i) {
    for (int r = 0; r < 11; ++r) p += room;
    p += "\n";
  }
  // The tail comes after the last room row's line feed, so a tail that starts with more line feeds
  // puts blank lines before the transition code.
  return p + tail;
}

// Sections 1 to 4 as full rows of "@" (nothing), ready for section 5.
std::string up_to_rooms(char move) {
  // The layout matches full_map, but every character is '@', which decodes as 0, so only section 5
  // can put anything in the grid.
  std::string p(1, move);
  for (int i = 0; i < 12; ++i) p += repeat('@', 11) + "\n";
  for (int i = 0; i < 11; ++i) p += repeat('@', 12) + "\n";
  // Sections 3 and 4 both have 12 rows of 12, so one loop of 24 rows covers them both.
  for (int i = 0; i < 24; ++i) p += repeat('@', 12) + "\n";
  return p;
}

// Builds the grid full_map should decode to when each section repeats one value. Odd x with odd y
// is a room, odd x alone is a vertical link, odd y alone is a horizontal link, and both even is a
// corner whose link holds both halves.
map_grid uniform_grid(int32_t vertical, int32_t horizontal, int32_t corner, map_cell room) {
  map_grid g;
  for (int y = 0; y < map_cells; ++y)
    for (int x = 0; x < map_cells; ++x) {
      map_cell& c = g.at(x, y);
      if (x % 2 && y % 2) c = room;
      else if (x % 2) c.link = vertical;
      else if (y % 2) c.link = horizontal;
      else c.link = corner;
    }
  return g;
}

// Lists the first four differing cells with all five fields, so a failed grid comparison shows
// where decoding went wrong without printing the whole grid.
std::string describe_difference(const map_grid& got, const map_grid& want) {
  std::ostringstream out;
  int shown = 0;
  for (int y = 0; y < map_cells; ++y)
    for (int x = 0; x < map_cells; ++x) {
      const map_cell a = got.at(x, y), b = want.at(x, y);
      // shown keeps counting past four, but only the first four differences are written.
      if (a == b || shown++ >= 4) continue;
      out << "(" << x << "," << y << ") got t" << a.terrain << " m" << a.markers << " s" << a.seed << " p"
          << a.spare << " l" << a.link << ", want t" << b.terrain << " m" << b.markers << " s" << b.seed << " p"
          << b.spare << " l" << b.link << "; ";
    }
  return out.str();
}

// One decoder expectation; the grid comes from a function so each case can build it in code. Cases
// without a transition code expect direction and step 0.
struct decode_case {
  const char* name;
  std::string payload;
  map_grid (*expect)();
  map_move move;
  bool has_transition;
  int transition_direction;
  int transition_step;
};

// Each room character minus 64 fills one field in order: E gives terrain 5, B markers 2, G seed 7
// and A spare 1, while link stays 0.
const map_cell sample_room{5, 2, 7, 1, 0};  // "EBGA"

std::vector<decode_case> decode_cases() {
  // In these cases '@' decodes as no move, A as north, C south, E northeast, G southwest and H
  // northwest.
  return {
      {"empty payload", "", [] { return map_grid{}; }, map_move::none, false, 0, 0},
      {"movement code only", "C", [] { return map_grid{}; }, map_move::south, false, 0, 0},
      {"movement code alone on its line: row 0 empty, row 2 next",
       "A\n" + repeat('B', 11) + "\n",
       [] {
         map_grid g;
         // The line feed right after "A" ends row 0 with no cells, so section 1's second row of B
         // (2) lands on y = 2.
         for (int x = 1; x < 22; x += 2) g.at(x, 2).link = 2;
         return g;
       },
       map_move::north, false, 0, 0},
      {"a leading line feed is the movement code", "\nCD\n",
       [] {
         map_grid g;
         // A line feed as byte 0 is taken as the movement code, which decodes as none, so "CD"
         // still fills row 0: C gives 3 and D gives 4.
         g.at(1, 0).link = 3;
         g.at(3, 0).link = 4;
         return g;
       },
       map_move::none, false, 0, 0},
      {"short row leaves the rest 0, blank lines skipped", "@CD\n\n\n\nE\n\n",
       [] {
         map_grid g;
         // Row 0 stops after two cells and its other cells stay 0. The three blank lines after it
         // do not move past y = 2, so E (5) lands at (1, 2).
         g.at(1, 0).link = 3;
         g.at(3, 0).link = 4;
         g.at(1, 2).link = 5;
         return g;
       },
       map_move::none, false, 0, 0},
      {"characters past a row's last cell are skipped", "@" + repeat('A', 11) + "ZZZ\nB",
       [] {
         map_grid g;
         // The eleventh A fills x = 21, the row's last vertical-link column. The Z bytes after it
         // are dropped, and the line feed sends B to row 2.
         for (int x = 1; x < 22; x += 2) g.at(x, 0).link = 1;
         g.at(1, 2).link = 2;
         return g;
       },
       map_move::none, false, 0, 0},
      {"bytes below the at sign and above 127", std::string("@0\xff"),
       [] {
         map_grid g;
         // Bytes are read as unsigned before subtracting 64: '0' (48) gives -16, and 0xff gives
         // 191 rather than a negative value.
         g.at(1, 0).link = '0' - 64;
         g.at(3, 0).link = 255 - 64;
         return g;
       },
       map_move::none, false, 0, 0},
      {"complete map with growing transition", full_map('E', 'A', 'B', 'D', 'C', "EBGA", "A"),
       [] { return uniform_grid(1, 2, 4 | (3 << 16), sample_room); }, map_move::northeast, true, 1, 1},
      {"corner halves keep six bits", full_map('@', '@', '@', '\x7f', '\xc5', "@@@@", "\nB"),
       [] { return uniform_grid(0, 0, 63 | (5 << 16), map_cell{}); }, map_move::none, true, 2, 9},
      {"transition code after blank lines, other code", full_map('H', '@', '@', '@', '@', "EBGA", "\n\n\nC"),
       [] { return uniform_grid(0, 0, 0, sample_room); }, map_move::northwest, true, 3, 0},
      {"early end in section 2 leaves later sections empty",
       "G" + repeat('A', 11) + "\n" + [] {
         // Eleven more rows complete section 1's 12 rows. The two B bytes then start section 2,
         // whose horizontal links sit at odd y, so they land at (0, 1) and (2, 1).
         std::string s;
         for (int i = 0; i < 11; ++i) s += repeat('A', 11) + "\n";
         return s;
       }() + "BB",
       [] {
         map_grid g;
         // Each of section 1's 12 even rows holds link 1 at its 11 odd columns.
         for (int y = 0; y < 23; y += 2)
           for (int x = 1; x < 22; x += 2) g.at(x, y).link = 1;
         g.at(0, 1).link = 2;
         g.at(2, 1).link = 2;
         return g;
       },
       map_move::southwest, false, 0, 0},
      {"room entry cut by the end keeps its first fields", up_to_rooms('@') + "EBGAEBG",
       [] {
         map_grid g;
         // Seven characters give one whole room plus the first three fields of the next, so the
         // second room's spare stays 0.
         g.at(1, 1) = sample_room;
         g.at(3, 1) = map_cell{5, 2, 7, 0, 0};
         return g;
       },
       map_move::none, false, 0, 0},
      {"room entry cut by a line feed, next row goes on", up_to_rooms('@') + "EBGAEB\nEBGA",
       [] {
         map_grid g;
         g.at(1, 1) = sample_room;
         // The line feed after "EB" ends the room row, so the partial room keeps only terrain 5
         // and markers 2. The next entry starts the room row at y = 3.
         g.at(3, 1) = map_cell{5, 2, 0, 0, 0};
         g.at(1, 3) = sample_room;
         return g;
       },
       map_move::none, false, 0, 0},
  };
}

// Each case checks the whole grid plus the movement and transition fields, and SCOPED_TRACE names
// the case that fails.
TEST(MapDecoder, PayloadsGiveTheirGrid) {
  for (const decode_case& c : decode_cases()) {
    SCOPED_TRACE(c.name);
    const decoded_map m = decode_map(c.payload);
    const map_grid want = c.expect();
    EXPECT_TRUE(m.grid == want) << describe_difference(m.grid, want);
    EXPECT_EQ(m.move, c.move);
    EXPECT_EQ(m.has_transition_code, c.has_transition);
    EXPECT_EQ(m.transition_direction, c.transition_direction);
    EXPECT_EQ(m.transition_step, c.transition_step);
  }
}

// The decoder looks only at the bytes it is given: a payload that is a
// prefix of a longer buffer reads the same as a copy of that prefix.
TEST(MapDecoder, NeverReadsPastThePayload) {
  // The tail "A" is the last byte, so every cut length up to size - 1 drops the transition code.
  const std::string whole = full_map('A', 'A', 'B', 'D', 'C', "EBGA", "A");
  for (size_t n : {size_t(1), size_t(100), size_t(700), whole.size() - 1}) {
    SCOPED_TRACE(n);
    // The view prefix is followed by the real next payload byte, while the std::string copy ends
    // in a terminator. A read past n would therefore make the two decodes differ.
    const decoded_map cut = decode_map(std::string_view(whole).substr(0, n));
    const decoded_map copy = decode_map(std::string(whole, 0, n));
    EXPECT_TRUE(cut.grid == copy.grid);
    EXPECT_FALSE(cut.has_transition_code);
  }
}

// ---- The model --------------------------------------------------------------

struct counting_model {
  // Counts the two hook calls. The first hook counts repaints, which come from decoding a map or
  // changing size, and the second counts redraws, one per animation step that had work.
  map_model model;
  int repaints = 0;
  int redraws = 0;

  // A fixed default seed makes the random part of the scroll speed repeat from run to run.
  explicit counting_model(int cell_size = 11, uint32_t seed = 1) : model(cell_size, seed) {
    model.set_hooks({[this] { ++repaints; }, [this] { ++redraws; }});
  }
  // Steps until the model stops animating; returns the number of steps that
  // had work, or -1 if it does not settle.
  int run_to_rest(int limit = 1000) {
    // The step that returns false is not counted, so a model already at rest gives 0.
    for (int n = 0; n < limit; ++n)
      if (!model.step()) return n;
    return -1;
  }
};

TEST(MapModel, MovementCodesScrollInFromTheOldRoom) {
  struct {
    char code;
    int dx, dy;
  } const cases[] = {
      {'A', 0, 22}, {'B', -22, 0},  {'C', 0, -22}, {'D', 22, 0}, {'E', -22, 22},
      {'F', -22, -22}, {'G', 22, -22}, {'H', 22, 22}, {'I', 0, 0}, {'@', 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh model per case makes the single repaint belong to this receive_map.
    counting_model m;
    m.model.receive_map(std::string(1, c.code));
    EXPECT_EQ(m.model.dx(), c.dx);
    EXPECT_EQ(m.model.dy(), c.dy);
    EXPECT_EQ(m.repaints, 1);
    EXPECT_TRUE(m.model.animating());
  }
}

// At cell size 11 a step moves 2 or 3 pixels, so a room's 22 pixels take 8
// to 11 steps; the offset never overshoots and both axes of a diagonal
// arrive together.
TEST(MapModel, ScrollComesToRest) {
  // Over seeds 1 to 40, a straight code (A) and a diagonal one (F) must take between 8 steps (22
  // pixels at 3 per step) and 11 steps (at 2 per step).
  int fastest = 1000, slowest = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (char code : {'A', 'F'}) {
      counting_model m(11, seed);
      m.model.receive_map(std::string(1, code));
      int steps = 0;
      while (m.model.in_motion() && steps < 100) {
        const int before = std::abs(m.model.dy());
        ASSERT_TRUE(m.model.step());
        ++steps;
        const int moved = before - std::abs(m.model.dy());
        // The last step may move less than 2, so the offset lands exactly on 0.
        EXPECT_TRUE(moved == 2 || moved == 3 || (m.model.dy() == 0 && moved < 2)) << moved;
        // For F both offsets start at 22 and shrink together, so |dx| equals |dy| after each step.
        EXPECT_EQ(std::abs(m.model.dx()), code == 'F' ? std::abs(m.model.dy()) : 0);
      }
      fastest = std::min(fastest, steps);
      slowest = std::max(slowest, steps);
      EXPECT_FALSE(m.model.animating()) << "the step that arrives finds nothing queued and stops";
      EXPECT_EQ(m.run_to_rest(), 0);
      // Each step that moved asked for one redraw, and the resting step asked for none.
      EXPECT_EQ(m.redraws, steps);
    }
  }
  EXPECT_GE(fastest, 8);
  EXPECT_LE(slowest, 11);
  EXPECT_LT(fastest, slowest) << "the random part of the speed shows";
}

TEST(MapModel, TransitionsRunNineSteps) {
  // Tail A grows the step from 1 up to 9 and then resets it to 0. Tail B shrinks it from 9 down to
  // 1 and then 0. Either way it takes nine ticks, and the last tick ends the transition.
  struct {
    const char* tail;
    std::vector<int> steps;  // the transition step after each tick
  } const cases[] = {
      {"A", {2, 3, 4, 5, 6, 7, 8, 9, 0}},
      {"B", {8, 7, 6, 5, 4, 3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    counting_model m;
    m.model.receive_map(full_map('@', '@', '@', '@', '@', "@@@@", c.tail));
    std::vector<int> seen;
    while (m.model.step()) seen.push_back(m.model.transition_step());
    EXPECT_EQ(seen, c.steps);
    EXPECT_FALSE(m.model.animating());
    // The direction is read after the transition has ended, and a bare "@" map with no tail must
    // leave it unchanged.
    const int direction = m.model.transition_direction();
    m.model.receive_map("@");
    EXPECT_EQ(m.model.transition_direction(), direction) << "a map without a code keeps the direction";
  }
}

// A map with the given centre-room terrain, so the tests can tell which map
// is on show.
std::string map_with_terrain(char move, char terrain) {
  // Five full room rows plus the 20 characters before the terrain byte put it in the sixth room of
  // the sixth room row, cell (11, 11), which centre_terrain reads. "@G@" fills that room's other
  // fields.
  std::string p = up_to_rooms(move);
  for (int i = 0; i < 5; ++i) p += repeat('@', 44) + "\n";
  p += repeat('@', 20) + terrain + "@G@\n";
  return p;
}

int centre_terrain(const map_model& m) { return m.grid().at(map_centre, map_centre).terrain; }

// Maps arriving during a scroll wait in order; each scroll that ends takes
// the next one, and the bonus grows while two or more are still waiting,
// eases while one is, and fades once the queue is empty.
TEST(MapModel, MapsDuringAScrollQueueAndRaiseTheBonus) {
  // The first map scrolls north, and one step puts the scroll under way before four more maps
  // arrive.
  counting_model m;
  m.model.receive_map(map_with_terrain('A', 'A'));
  ASSERT_TRUE(m.model.in_motion());
  m.model.step();
  for (char t : {'B', 'C', 'D', 'E'}) m.model.receive_map(map_with_terrain('A', t));
  EXPECT_EQ(m.model.queued_maps(), 4u);
  // Terrain 1 is the A from the first map.
  EXPECT_EQ(centre_terrain(m.model), 1) << "queued maps are not decoded yet";
  EXPECT_EQ(m.repaints, 1);

  struct {
    int terrain;
    size_t waiting;
    int bonus;
  } const drains[] = {{2, 3, 1}, {3, 2, 2}, {4, 1, 1}, {5, 0, 1}};
  for (const auto& d : drains) {
    SCOPED_TRACE(d.terrain);
    const int bonus = m.model.catch_up_bonus();
    const int shown = centre_terrain(m.model);
    // The step that brings the scroll to rest decodes the next map at once.
    while (centre_terrain(m.model) == shown) {
      const int before = m.model.dy();
      ASSERT_TRUE(m.model.step());
      if (centre_terrain(m.model) != shown) break;
      const int moved = before - m.model.dy();
      // With bonus b, a step moves between 2 + b and 3 + b pixels, using the bonus read before
      // this scroll.
      EXPECT_GE(moved, 2 + bonus);
      EXPECT_LE(moved, 3 + bonus);
    }
    EXPECT_EQ(centre_terrain(m.model), d.terrain);
    // Every queued map has code A, so each one restarts at +22.
    EXPECT_EQ(m.model.dy(), 22) << "the next map scrolls in from the start";
    EXPECT_EQ(m.model.queued_maps(), d.waiting);
    EXPECT_EQ(m.model.catch_up_bonus(), d.bonus);
  }
  EXPECT_GE(m.run_to_rest(), 1);
  EXPECT_EQ(m.model.catch_up_bonus(), 0);
  // Five repaints, one for each decoded map and none for queueing.
  EXPECT_EQ(m.repaints, 5);
}

// The case the text singles out: three maps during one scroll.
TEST(MapModel, ThreeMapsDuringOneScroll) {
  counting_model m;
  // "A" alone starts a scroll over an empty grid, so terrain stays 0 until the queued maps land.
  m.model.receive_map("A");
  for (char t : {'B', 'C', 'D'}) m.model.receive_map(map_with_terrain('A', t));
  EXPECT_EQ(m.model.queued_maps(), 3u);
  while (m.model.queued_maps() == 3) ASSERT_TRUE(m.model.step());
  EXPECT_EQ(centre_terrain(m.model), 2);
  EXPECT_EQ(m.model.queued_maps(), 2u);
  // Three maps waiting at the end of the first scroll give bonus 1, with two still queued.
  EXPECT_EQ(m.model.catch_up_bonus(), 1);
  // One left waiting does not take a bonus of 1 away; the empty queue at
  // rest does.
  while (m.model.queued_maps() == 2) ASSERT_TRUE(m.model.step());
  EXPECT_EQ(m.model.catch_up_bonus(), 1);
  while (m.model.queued_maps() == 1) ASSERT_TRUE(m.model.step());
  EXPECT_EQ(m.model.catch_up_bonus(), 1);
  EXPECT_GE(m.run_to_rest(), 1);
  EXPECT_EQ(m.model.catch_up_bonus(), 0);
}

// Once maps wait, a new one goes behind them even when no scroll is
// visible, so an older map never replaces a newer one.
TEST(MapModel, MapsStayInOrderWhileTheQueueDrains) {
  counting_model m;
  // Only "A" scrolls. The '@' maps start no scroll of their own, so once B is shown nothing moves
  // while C still waits.
  m.model.receive_map("A");
  m.model.receive_map(map_with_terrain('@', 'B'));
  m.model.receive_map(map_with_terrain('@', 'C'));
  while (centre_terrain(m.model) != 2) ASSERT_TRUE(m.model.step());
  ASSERT_FALSE(m.model.in_motion());
  // D must go behind C rather than show at once; otherwise the next step would replace the newer D
  // with the older C.
  m.model.receive_map(map_with_terrain('@', 'D'));
  EXPECT_EQ(centre_terrain(m.model), 2);
  EXPECT_EQ(m.model.queued_maps(), 2u);
  // At rest, each step decodes one waiting map.
  m.model.step();
  EXPECT_EQ(centre_terrain(m.model), 3);
  m.model.step();
  EXPECT_EQ(centre_terrain(m.model), 4);
}

TEST(MapModel, QueueIsBounded) {
  counting_model m;
  m.model.receive_map("A");
  // A 5000-byte payload is cut to max_queued_payload when it is queued.
  m.model.receive_map(std::string(5000, 'A'));
  EXPECT_EQ(m.model.queue().back().size(), map_model::max_queued_payload);
  // The 100 short maps overflow the queue. Older entries are dropped, so map 99 is last; substr(1)
  // skips its one-character code.
  for (int i = 0; i < 100; ++i) m.model.receive_map(std::string(1, char('@' + i % 60)) + std::to_string(i));
  EXPECT_EQ(m.model.queued_maps(), map_model::max_queued_maps);
  EXPECT_EQ(m.model.queue().back().substr(1), "99") << "the newest maps are kept";
}

TEST(MapModel, WallBumps) {
  // Digits 0 to 7 give a 7-pixel bump: 0 north as dy -7, 1 east, 2 south, 3 west, then northeast,
  // southeast, southwest and northwest. A leading + or - and trailing text are accepted when the
  // value is 0 to 7. A missing or empty payload, a sign alone, a leading space, 8, -1 and an
  // eleven-digit number are refused.
  struct {
    std::optional<std::string_view> payload;
    bool taken;
    int dx, dy;
  } const cases[] = {
      {"0", true, 0, -7},   {"1", true, 7, 0},     {"2", true, 0, 7},     {"3", true, -7, 0},
      {"4", true, 7, -7},   {"5", true, 7, 7},     {"6", true, -7, 7},    {"7", true, -7, -7},
      {"+3", true, -7, 0},  {"3 west", true, -7, 0}, {"-0", true, 0, -7}, {"8", false, 0, 0},
      {"-1", false, 0, 0},  {"x", false, 0, 0},    {"", false, 0, 0},     {"+", false, 0, 0},
      {"+x", false, 0, 0},  {"-", false, 0, 0},    {" 3", false, 0, 0},   {std::nullopt, false, 0, 0},
      {"99999999999", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload ? std::string(*c.payload) : "(none)");
    counting_model m;
    EXPECT_EQ(m.model.walkfail(c.payload), c.taken);
    EXPECT_EQ(m.model.dx(), c.dx);
    EXPECT_EQ(m.model.dy(), c.dy);
    EXPECT_EQ(m.model.animating(), c.taken);
    // A bump moves the view without repainting.
    EXPECT_EQ(m.repaints, 0);
    if (c.taken) {
      // A 7-pixel bump needs at least three steps to settle.
      EXPECT_GE(m.run_to_rest(), 3);
      EXPECT_FALSE(m.model.in_motion());
    }
  }
}

TEST(MapModel, WallBumpIgnoredWhileAnimating) {
  // Both a plain scroll ("B") and a full map whose only animation is a transition (tail B) block a
  // bump.
  for (const std::string& map : {std::string("B"), full_map('@', '@', '@', '@', '@', "@@@@", "B")}) {
    SCOPED_TRACE(map.size());  // a scroll; a transition alone
    counting_model m;
    m.model.receive_map(map);
    const int dx = m.model.dx(), dy = m.model.dy();
    EXPECT_FALSE(m.model.walkfail("0"));
    EXPECT_EQ(m.model.dx(), dx);
    EXPECT_EQ(m.model.dy(), dy);
  }
  counting_model m;
  ASSERT_TRUE(m.model.walkfail("0"));
  // The first bump is still running, so the second is refused and dy keeps its -7.
  EXPECT_FALSE(m.model.walkfail("2")) << "a bump is itself an animation";
  EXPECT_EQ(m.model.dy(), -7);
}

TEST(MapModel, ExitsFromDirs) {
  // The mask comes from the two characters after the first blank, a space or a tab. Each is taken
  // minus 'A' as five bits, the first one high: "BD" gives 1 << 5 | 3 = 35, "``" gives 1023. The
  // first word is ignored, as are extra characters after the pair. With no pair the mask keeps its
  // old value. One lone character, a blank inside the pair, or a character outside A to ` gives 0.
  struct {
    const char* payload;
    int mask;  // -1: unchanged
  } const cases[] = {
      {"on BD", 35},      {"OFF\tA`", 31},   {"on `A", 992},  {"on ``", 1023},  {"x AA\n", 0},
      {"on BDxyz", 35},   {"on", -1},        {"on   ", -1},   {"", -1},         {"on B", 0},
      {"on B D", 0},      {"on a@", 0},      {"on @A", 0},    {"on \xc1" "A", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    counting_model m;
    // "CC" sets the baseline 66 (2 << 5 | 2), which the cases marked -1 must still show.
    m.model.apply_dirs("on CC");
    m.model.apply_dirs(c.payload);
    EXPECT_EQ(m.model.exit_mask(), c.mask < 0 ? 66 : c.mask);
  }
}

TEST(MapModel, SizeOperations) {
  // set_map_size keeps an odd request, ignores an even one, and clamps 0 to 5 and 1000 to
  // max_cell_size. shrink_map subtracts 2 with a floor of 5, so 6 becomes 5. grow_map adds 2, and
  // 41 stays 41. Every operation repaints once and animates, even when the size does not change.
  struct {
    int start;
    void (*op)(map_model&);
    int size;
  } const cases[] = {
      {11, [](map_model& m) { m.set_map_size(15); }, 15},
      {41, [](map_model& m) { m.set_map_size(7); }, 7},
      {9, [](map_model& m) { m.set_map_size(8); }, 9},
      {9, [](map_model& m) { m.set_map_size(0); }, 5},
      {9, [](map_model& m) { m.set_map_size(1000); }, map_model::max_cell_size},
      {5, [](map_model& m) { m.shrink_map(); }, 5},
      {6, [](map_model& m) { m.shrink_map(); }, 5},
      {9, [](map_model& m) { m.shrink_map(); }, 7},
      {6, [](map_model& m) { m.grow_map(); }, 8},
      {39, [](map_model& m) { m.grow_map(); }, 41},
      {41, [](map_model& m) { m.grow_map(); }, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    counting_model m(c.start);
    // The constructor also keeps an even stored size such as 6.
    ASSERT_EQ(m.model.cell_size(), c.start) << "a stored size keeps its parity";
    c.op(m.model);
    EXPECT_EQ(m.model.cell_size(), c.size);
    EXPECT_EQ(m.repaints, 1);
    EXPECT_TRUE(m.model.animating());
  }
  // A scroll under way keeps its place in cells.
  counting_model scrolling(11);
  // H starts at (22, 22), two cells of 11. Growing to 13 keeps two cells, so the offsets become
  // 26.
  scrolling.model.receive_map("H");
  scrolling.model.grow_map();
  EXPECT_EQ(scrolling.model.dx(), 26);
  EXPECT_EQ(scrolling.model.dy(), 26);

  // Stored sizes outside the range.
  EXPECT_EQ(map_model(3).cell_size(), 5);
  EXPECT_EQ(map_model(-40).cell_size(), 5);
  EXPECT_EQ(map_model(500).cell_size(), map_model::max_cell_size);

  const map_model medium(11);
  // Cell size 11 gives the 201-pixel view that the compass tests use.
  EXPECT_EQ(medium.view_size(), 201);
  EXPECT_EQ(medium.image_side(), 254);
  EXPECT_EQ(medium.display_width(), 203);
  EXPECT_EQ(medium.display_height(), 224);
}

TEST(MapModel, ClearMapReturnsToTheStartButKeepsExits) {
  // Exits, area name, combat, a transition, a scroll and a queue stepped until the bonus is
  // non-zero are all set up, so clear_map meets each kind of state.
  counting_model m;
  m.model.apply_dirs("on BD");
  m.model.set_area_name("Old Harbour");
  m.model.set_combat(true);
  m.model.receive_map(full_map('A', 'A', 'B', 'D', 'C', "EBGA", "A"));
  m.model.receive_map("B");
  for (int i = 0; i < 3; ++i) m.model.step();
  m.model.receive_map("C");
  m.model.receive_map("D");
  m.model.receive_map("E");
  while (m.model.catch_up_bonus() == 0) ASSERT_TRUE(m.model.step());

  m.model.clear_map();
  EXPECT_TRUE(m.model.grid() == map_grid{});
  EXPECT_EQ(m.model.dx(), 0);
  EXPECT_EQ(m.model.dy(), 0);
  EXPECT_EQ(m.model.transition_step(), 0);
  EXPECT_EQ(m.model.queued_maps(), 0u);
  EXPECT_EQ(m.model.catch_up_bonus(), 0);
  EXPECT_EQ(m.model.area_name(), "");
  EXPECT_FALSE(m.model.combat());
  // Exits from apply_dirs survive clear_map.
  EXPECT_EQ(m.model.exit_mask(), 35);
  const int repaints = m.repaints;
  // One step still has work after clearing, and it repaints nothing.
  EXPECT_EQ(m.run_to_rest(), 1);
  EXPECT_EQ(m.repaints, repaints);

  // A new map does not touch the exits either.
  m.model.receive_map("A");
  EXPECT_EQ(m.model.exit_mask(), 35);
}

}  // namespace

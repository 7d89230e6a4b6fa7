// The automap's model: the 23 x 23 grid of the last "map" tag, the scroll-in
// and transition animations that show a new map arriving, the queue of maps
// that arrive while an animation runs, the wall-bump jolt of "walkfail", the
// exit mask of "dirs", and the area name and combat state of the panel title.
//
// No toolkit here. The wx panels own a map_model and an image; the model asks
// them to repaint the image from the grid (after a new map, a size change or
// a clear) and to redraw the view (once per animation step) through hooks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/random.h"

// ---- The grid --------------------------------------------------------------
//
// x = 0..22 grows eastwards, y = 0..22 southwards. What a cell stands for
// follows from the parity of its coordinates:
//   x odd,  y odd  : a room (terrain, markers, seed, spare); the player's
//                    room is (11, 11)
//   x odd,  y even : vertical link, the border between the rooms above
//                    (x, y-1) and below (x, y+1)
//   x even, y odd  : horizontal link, the border between the rooms to the
//                    west (x-1, y) and east (x+1, y)
//   x even, y even : corner; bits 0-5 of link are the NW-SE diagonal (rooms
//                    (x-1, y-1) and (x+1, y+1)), bits 16-21 the NE-SW one
//                    (rooms (x+1, y-1) and (x-1, y+1))
inline constexpr int map_cells = 23;
inline constexpr int map_centre = 11;

// Every value is stored as received; the painter decides what unknown ones
// look like.
struct map_cell {
  int32_t terrain = 0;  // palette index of a room
  int32_t markers = 0;  // map_marker bits of a room
  int32_t seed = 0;     // 0: no room here; otherwise seeds the room's texture
  int32_t spare = 0;    // carried by the format, never drawn
  int32_t link = 0;     // link kind of a border, or two kinds of a corner
  constexpr bool operator==(const map_cell&) const = default;
};

// Room markers (bit flags).
namespace map_marker {
inline constexpr int32_t special = 1;    // a star
inline constexpr int32_t road = 2;
inline constexpr int32_t trail = 4;
inline constexpr int32_t exit_up = 8;
inline constexpr int32_t exit_down = 16;
}  // namespace map_marker

// Border kinds, in link cells and in each 6-bit half of a corner. For a
// diagonal, `closed` means a square corner, and none..red_bar let the corner
// carry a diagonal passage when at least one of its two rooms exists.
namespace map_link {
inline constexpr int32_t none = 0;       // terrain runs together
inline constexpr int32_t opening = 1;    // a wall with an opening
inline constexpr int32_t green_bar = 2;  // the opening carries a green bar
inline constexpr int32_t red_bar = 3;    // the opening carries a red bar
inline constexpr int32_t closed = 4;     // a closed wall
inline constexpr int nesw_shift = 16;
inline constexpr int32_t half_mask = 63;
}  // namespace map_link

struct map_grid {
  std::array<std::array<map_cell, map_cells>, map_cells> rows{};  // rows[y][x]

  static constexpr bool inside(int x, int y) { return x >= 0 && y >= 0 && x < map_cells && y < map_cells; }
  map_cell& at(int x, int y) { return rows[size_t(y)][size_t(x)]; }
  const map_cell& at(int x, int y) const { return rows[size_t(y)][size_t(x)]; }
  // A cell outside the grid is an empty one: no room, border kind 0.
  map_cell get(int x, int y) const { return inside(x, y) ? at(x, y) : map_cell{}; }
  bool room_exists(int x, int y) const { return get(x, y).seed != 0; }
  int32_t link(int x, int y) const { return get(x, y).link; }
  // The two halves of a corner.
  int32_t nwse_kind(int x, int y) const { return link(x, y) & map_link::half_mask; }
  int32_t nesw_kind(int x, int y) const { return (link(x, y) >> map_link::nesw_shift) & map_link::half_mask; }

  void clear() { rows = {}; }
  bool operator==(const map_grid&) const = default;
};

// ---- Codes of the payload ---------------------------------------------------

// The first character of a map: where the player came from. "A".."H" are
// the eight directions in this order; anything else means no scroll-in. The
// same order is the direction index of "walkfail" (0..7).
enum class map_move { north, east, south, west, northeast, southeast, southwest, northwest, none };

// One room step of a direction as a pixel displacement of the view, in
// cells (multiply by the cell size): the new map starts where the old one
// stood, e.g. north gives (0, +1) because the map slides up into place.
struct map_unit {
  int x = 0;
  int y = 0;
};
map_unit move_unit(map_move m);
map_move move_from_code(unsigned char code);  // 'A'..'H', else none

// The character after the rooms. Its value (code - 64) is kept as the
// transition direction: 1 ("A") a growing square, 2 ("B") a shrinking one.
inline constexpr int transition_grow = 1;
inline constexpr int transition_shrink = 2;
inline constexpr int transition_last_step = 9;

// Exit mask bits ("dirs").
namespace map_exit {
inline constexpr int north = 1;
inline constexpr int northeast = 2;
inline constexpr int east = 4;
inline constexpr int southeast = 8;
inline constexpr int south = 16;
inline constexpr int southwest = 32;
inline constexpr int west = 64;
inline constexpr int northwest = 128;
inline constexpr int up = 256;
inline constexpr int down = 512;
inline constexpr int all = 1023;
}  // namespace map_exit

// ---- Decoding ---------------------------------------------------------------

struct decoded_map {
  map_grid grid;
  map_move move = map_move::none;
  bool has_transition_code = false;  // a character followed the rooms
  int transition_direction = 0;      // its code - 64
  int transition_step = 0;       // 1 growing, 9 shrinking, 0 none
};

// Reads a "map" payload: the movement code, five sections of rows, the
// transition code. Never reads past the payload; anything short or missing
// stays 0.
decoded_map decode_map(std::string_view payload);

// The exits word of a "dirs" payload (its second word) as a mask: two
// characters "A".."`" of five bits each, the first the upper five. Anything
// else (no such word, one character, a character out of that range) gives 0:
// no exit is known rather than a made-up set.
int exit_mask_from_dirs(std::string_view payload);

// ---- The model --------------------------------------------------------------

class map_model {
 public:
  static constexpr int min_cell_size = 5;
  // Beyond this the map image (23 s + 1 pixels square) grows past what a
  // view can use; the size commands stop here.
  static constexpr int max_cell_size = 41;
  // A complete map is about 1100 bytes; copies waiting in the queue are cut
  // to this.
  static constexpr size_t max_queued_payload = 4079;
  // Every map describes the whole neighbourhood, so when the server sends
  // faster than we can show, the oldest waiting ones are dropped.
  static constexpr size_t max_queued_maps = 32;
  // More than two cells per tick finishes any scroll in one step.
  static constexpr int max_catch_up_bonus = 2 * max_cell_size;

  struct hooks {
    // Paint the map image from grid() at cell_size() (the size may have
    // changed since the last call). Runs after every decoded map, size
    // change and clear.
    std::function<void()> repaint;
    // Show the view now; once per animation step.
    std::function<void()> redraw;
  };

  // `stored_cell_size` is the setting automap_size: raised to 5 if below,
  // otherwise kept as it is (even sizes too), lowered to the maximum if above.
  // The scroll speed varies a little from step to step, drawn from a
  // generator of the model's own started from `seed`.
  explicit map_model(int stored_cell_size, uint32_t seed = random_generator::default_seed);

  void set_hooks(hooks h) { hooks_ = std::move(h); }

  // -- Tags
  // "map": decoded now, or queued while an animation is visible or earlier
  // maps are still waiting (so maps are always shown in the order they came).
  void receive_map(std::string_view payload);
  // "walkfail": true when the bump was taken; the caller then starts the
  // wall-bump sound. Ignored (false) for a missing payload, one that is not
  // a number 0..7, or while an animation is visible.
  bool walkfail(std::optional<std::string_view> payload);
  // "areaname", "combat", "ncombat": the caller redraws the display.
  void set_area_name(std::string_view name) { area_name_.assign(name); }
  void set_combat(bool on) { combat_ = on; }
  // "dirs": sets the exit mask when the payload has an exits word. Neither
  // clear_map nor a new map changes the mask.
  void apply_dirs(std::string_view payload);

  // -- Size operations (the caller stores cell_size() in automap_size and
  // re-lays out the panels afterwards).
  void set_map_size(int n);  // n | 1, kept within the range
  void grow_map();           // +2, not above max_cell_size
  void shrink_map();         // -2, not below min_cell_size

  // -- Disconnect: back to the start state; the exit mask stays.
  void clear_map();

  // -- One animation step per main tick. Returns whether there was work
  // (the view was redrawn).
  bool step();

  // -- State for the painter and the view
  const map_grid& grid() const { return grid_; }
  int cell_size() const { return cell_size_; }
  int view_size() const { return 18 * cell_size_ + 3; }
  int image_size() const { return map_cells * cell_size_; }
  int image_side() const { return image_size() + 1; }  // pixels of the square image
  // The display around the view: title strip and frame.
  int display_width() const { return view_size() + 2; }
  int display_height() const { return view_size() + 23; }

  // The image is drawn displaced by (-dx, -dy); both 0 at rest.
  int dx() const { return dx_; }
  int dy() const { return dy_; }
  int transition_step() const { return transition_step_; }          // 0, or 1..9
  int transition_direction() const { return transition_direction_; }  // 1 grow, 2 shrink
  bool animating() const { return animating_; }
  int catch_up_bonus() const { return catch_up_bonus_; }
  size_t queued_maps() const { return queue_.size(); }
  const std::deque<std::string>& queue() const { return queue_; }
  // Visible animation: new maps wait and wall bumps are ignored.
  bool in_motion() const { return dx_ != 0 || dy_ != 0 || transition_step_ != 0; }

  int exit_mask() const { return exit_mask_; }
  const std::string& area_name() const { return area_name_; }
  bool combat() const { return combat_; }

 private:
  void decode_now(std::string_view payload);
  void repaint();
  void resize(int n);

  random_generator random_;
  hooks hooks_;
  map_grid grid_;
  int cell_size_ = min_cell_size;
  int dx_ = 0;
  int dy_ = 0;
  int transition_step_ = 0;
  int transition_direction_ = 0;
  bool animating_ = false;
  int catch_up_bonus_ = 0;
  std::deque<std::string> queue_;
  int exit_mask_ = 0;
  std::string area_name_;
  bool combat_ = false;
};

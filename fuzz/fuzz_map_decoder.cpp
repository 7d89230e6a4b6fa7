// Fuzzes the map payload decoder and the animation that shows the maps.
//
// Input layout: byte 0 picks the cell size (5..41). The rest is a list of
// events separated by 0xFF bytes; the first byte of an event picks what it
// is (modulo 8): 0..3 a "map" tag with the rest as payload, 4 "walkfail",
// 5 "dirs", 6 some animation steps, 7 a size operation or a clear. An input
// without 0xFF is thus one payload. Afterwards the model gets a few hundred
// steps to come to rest.
//
// Checked: the decoder stores fields only where the cell's parity allows
// them and only values a byte can give; the model keeps its sizes, offsets,
// transition, queue and bonus within their bounds, never moves without
// animating, and always comes to rest once the input stops.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/random.h"
#include "automap/map_model.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "map model invariant broken: %s\n", what);
  std::abort();
}

bool byte_value(int32_t v) { return v >= -64 && v <= 255 - 64; }

void check_grid(const map_grid& g) {
  constexpr int32_t corner_bits = map_link::half_mask | (map_link::half_mask << map_link::nesw_shift);
  for (int y = 0; y < map_cells; ++y)
    for (int x = 0; x < map_cells; ++x) {
      const map_cell& c = g.at(x, y);
      const bool room = x % 2 && y % 2;
      if (room) {
        require(c.link == 0, "link in a room cell");
        require(byte_value(c.terrain) && byte_value(c.markers) && byte_value(c.seed) && byte_value(c.spare),
                "room field out of byte range");
      } else {
        require(c.terrain == 0 && c.markers == 0 && c.seed == 0 && c.spare == 0, "room field in a link cell");
        if (x % 2 == 0 && y % 2 == 0) require((c.link & ~corner_bits) == 0, "corner bits outside the halves");
        else require(byte_value(c.link), "link out of byte range");
      }
    }
}

void check_model(const map_model& m) {
  const int s = m.cell_size();
  require(s >= map_model::min_cell_size && s <= map_model::max_cell_size, "cell size range");
  require(std::abs(m.dx()) <= 2 * s && std::abs(m.dy()) <= 2 * s, "offset beyond one room");
  require(m.transition_step() >= 0 && m.transition_step() <= transition_last_step, "transition step range");
  require(m.queued_maps() <= map_model::max_queued_maps, "queue length");
  for (const auto& q : m.queue()) require(q.size() <= map_model::max_queued_payload, "queued copy length");
  require(m.catch_up_bonus() >= 0 && m.catch_up_bonus() <= map_model::max_catch_up_bonus, "bonus range");
  require(m.exit_mask() >= 0 && m.exit_mask() <= map_exit::all, "exit mask range");
  require(!m.in_motion() || m.animating(), "moving without animating");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int cell_size = map_model::min_cell_size + data[0] % 37;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  map_model model(cell_size, uint32_t(size) * 2654435761u);
  int repaints = 0;
  model.set_hooks({[&] {
                     ++repaints;
                     check_grid(model.grid());
                   },
                   [&] { check_model(model); }});

  while (true) {
    const size_t cut = rest.find('\xff');
    const std::string_view event = rest.substr(0, cut);
    if (!event.empty()) {
      const std::string_view body = event.substr(1);
      switch (static_cast<uint8_t>(event[0]) % 8) {
        case 4: model.walkfail(body); break;
        case 5: model.apply_dirs(body); break;
        case 6:
          for (size_t i = 0; i < body.size() * 3 + 1; ++i) model.step();
          break;
        case 7: {
          const int what = body.empty() ? 0 : static_cast<uint8_t>(body[0]);
          if (what % 4 == 0) model.grow_map();
          else if (what % 4 == 1) model.shrink_map();
          else if (what % 4 == 2) model.set_map_size(what);
          else model.clear_map();
          break;
        }
        default: {
          const bool at_once = !model.in_motion() && model.queued_maps() == 0;
          check_grid(decode_map(body).grid);
          model.receive_map(body);
          if (at_once) require(model.grid() == decode_map(body).grid, "decoded at rest differs from decode_map");
          break;
        }
      }
      check_model(model);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }

  // Every waiting map takes at most a dozen steps at the slowest speed.
  const int limit = int(map_model::max_queued_maps + 1) * 25;
  int steps = 0;
  while (model.step()) {
    check_model(model);
    require(++steps <= limit, "animation never comes to rest");
  }
  require(!model.in_motion() && model.queued_maps() == 0, "at rest with work left");
  return 0;
}

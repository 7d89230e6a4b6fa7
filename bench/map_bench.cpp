// The automap's cost per step of the player: one "map" payload decoded and
// the whole map image repainted at "Big Map" size (cell size 15, 346
// pixels square). The payload is a busy one: every room present, roads,
// trails and symbols, walls, bars and diagonal passages.
#include <benchmark/benchmark.h>

#include <string>

#include "automap/pixel_bitmap.h"
#include "automap/map_model.h"
#include "automap/map_renderer.h"

namespace {

constexpr int big_map = 15;

char code(int value) { return char(64 + value); }

// A full map in the tag's text format: movement code, the five sections of
// rows, transition code.
std::string busy_payload() {
  std::string p = "A";
  // Section 1: vertical links, 12 rows of 11; section 2: horizontal links,
  // 11 rows of 12. All five kinds, mostly open.
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 11; ++x) p += code((x * 7 + y * 3) % 9 < 5 ? (x + y) % 5 : 0);
    p += '\n';
  }
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 12; ++x) p += code((x * 5 + y * 2) % 7 < 4 ? (x * y) % 5 : 1);
    p += '\n';
  }
  // Sections 3 and 4: the two halves of the corners, mostly square.
  for (int half = 0; half < 2; ++half) {
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) p += code((x + y + half) % 4 == 0 ? (x + half) % 4 : 4);
      p += '\n';
    }
  }
  // Section 5: 11 rows of 11 rooms, four characters each.
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 11; ++x) {
      const int terrain = 1 + (x * 3 + y * 5) % 32;
      int markers = 0;
      if (x == 5 || y == 5) markers |= map_marker::road;
      if (x == y || x + y == 10) markers |= map_marker::trail;
      if ((x * y) % 7 == 3) markers |= map_marker::exit_up;
      if ((x + 2 * y) % 9 == 4) markers |= map_marker::exit_down;
      if (x == 5 && y == 5) markers |= map_marker::special;
      p += code(terrain);
      p += code(markers);
      p += code(1 + (x * 11 + y * 13) % 60);
      p += code(0);
    }
    p += '\n';
  }
  p += 'A';
  return p;
}

void BM_MapPaintBigMap(benchmark::State& state) {
  const map_grid grid = decode_map(busy_payload()).grid;
  pixel_bitmap image(map_cells * big_map + 1, map_cells * big_map + 1);
  for (auto _ : state) {
    paint_map(image, grid, big_map, true);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MapPaintBigMap)->Unit(benchmark::kMicrosecond);

void BM_MapDecodeAndPaintBigMap(benchmark::State& state) {
  const std::string payload = busy_payload();
  pixel_bitmap image(map_cells * big_map + 1, map_cells * big_map + 1);
  for (auto _ : state) {
    const decoded_map m = decode_map(payload);
    paint_map(image, m.grid, big_map, true);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_MapDecodeAndPaintBigMap)->Unit(benchmark::kMicrosecond);

}  // namespace

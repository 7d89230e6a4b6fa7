// The scrollback store under load: re-wrapping a million lines after a
// resize, the memory a long session's text costs, and how fast server text
// goes in.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "display/text_store.h"

namespace {

constexpr int panel_px = 984;

// A monospaced 8 px font: 123 characters to a 984 px line.
void measure(text_store& s, int width) {
  std::array<int, 256> w{};
  for (int i = 1; i < 127; ++i) w[size_t(i)] = 8;
  s.set_metrics(w, 14);
  s.set_panel_size(width, 600);
  s.wrap_width = width;
}

struct xorshift {
  uint64_t x = 0x9E3779B97F4A7C15u;
  uint32_t next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return uint32_t(x >> 32);
  }
  int between(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

// Server text as the colour parser hands it over: a run of text in one
// colour, cut wherever the colour changes, line feeds inside or at the end.
struct piece {
  std::string_view text;
  rgb foreground;
  rgb background;
};

struct mud_text {
  std::string bytes;
  std::vector<piece> pieces;
};

const char* const vocabulary[] = {
    "the",    "a",      "goblin", "hits",      "you",      "with",    "its",     "rusty",  "dagger", "You",
    "parry",  "attack", "north",  "south",     "exits:",   "[",       "]",       "gold",   "coins",  "Torvald",
    "says,",  "'Well",  "met.'",  "is",        "standing", "here.",   "A",       "narrow", "path",   "winds",
    "between", "pines", "<100hp", "80mn",      "95mv>",    "and",     "slowly",  "fades",  "away.",  "of",
};

// Lines of `min_line`..`max_line` characters (and, when `long_every` is set,
// one line in that many of 150 to 400 characters, which wraps), cut into
// pieces of 10 to 80 bytes in one of sixteen colours.
mud_text make_mud_text(size_t bytes, int min_line, int max_line, int long_every) {
  static const rgb palette[16] = {
      {192, 192, 192}, {255, 255, 255}, {128, 0, 0},   {255, 0, 0},   {0, 128, 0},   {0, 255, 0},
      {128, 128, 0},   {255, 255, 0},   {0, 0, 128},   {0, 0, 255},   {128, 0, 128}, {255, 0, 255},
      {0, 128, 128},   {0, 255, 255},   {128, 128, 128}, {64, 64, 64},
  };
  xorshift r;
  mud_text m;
  m.bytes.reserve(bytes + 512);
  while (m.bytes.size() < bytes) {
    int length = r.between(min_line, max_line);
    if (long_every && r.next() % uint32_t(long_every) == 0) length = r.between(150, 400);
    std::string line;
    while (int(line.size()) < length) {
      if (!line.empty()) line += ' ';
      line += vocabulary[r.next() % (sizeof vocabulary / sizeof *vocabulary)];
    }
    line.resize(size_t(length));
    m.bytes += line;
    m.bytes += '\n';
  }
  for (size_t at = 0; at < m.bytes.size();) {
    const size_t n = std::min(size_t(r.between(10, 80)), m.bytes.size() - at);
    const rgb bg = r.next() % 20 == 0 ? colours::grey64 : colours::black;
    m.pieces.push_back({std::string_view(m.bytes).substr(at, n), palette[r.next() % 16], bg});
    at += n;
  }
  return m;
}

// Appends pieces until `bytes` bytes went in; returns the count.
size_t append_pieces(text_store& s, const mud_text& m, size_t bytes) {
  size_t done = 0;
  while (done < bytes)
    for (const piece& p : m.pieces) {
      s.set_colours(p.foreground, p.background);
      s.append_text(p.text);
      done += p.text.size();
      if (done >= bytes) break;
    }
  return done;
}

size_t resident_bytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// ---------------------------------------------------------------- memory

// 100 MB of MUD-like text (lines of 40 to 100 characters, one in twenty of
// 150 to 400 that wraps at 984 px, pieces of 10 to 80 bytes in changing
// colours). Counts the growth of the resident set and the store's own
// accounting, both per byte of text appended. Runs once; run it on its own
// (--benchmark_filter=Memory) for a resident-set figure no other benchmark
// has touched. The text is copied into the store here (no render list
// holds it), so the arena is the text itself.
void BM_MemoryPer100MB(benchmark::State& state) {
  const size_t total = 100u * 1000u * 1000u;
  const mud_text m = make_mud_text(16u << 20, 40, 100, 20);
  double rss_per_byte = 0, own_per_byte = 0, chunks_per_kb = 0, lines_per_kb = 0, arena_per_byte = 0,
         line_per_byte = 0;
  for (auto _ : state) {
    auto* s = new text_store;
    measure(*s, panel_px);
    const size_t before = resident_bytes();
    const size_t appended = append_pieces(*s, m, total);
    const size_t after = resident_bytes();
    const text_store::memory_figures f = s->memory_use();
    rss_per_byte = double(after - before) / double(appended);
    own_per_byte = double(f.total()) / double(appended);
    arena_per_byte = double(f.arena_bytes) / double(appended);
    line_per_byte = double(f.line_bytes) / double(appended);
    chunks_per_kb = double(f.chunks) * 1000.0 / double(appended);
    lines_per_kb = double(s->last_line()) * 1000.0 / double(appended);
    state.PauseTiming();
    delete s;
    state.ResumeTiming();
  }
  state.counters["rss_B_per_text_B"] = rss_per_byte;
  state.counters["own_B_per_text_B"] = own_per_byte;
  state.counters["arena_B_per_text_B"] = arena_per_byte;
  state.counters["line_B_per_text_B"] = line_per_byte;
  state.counters["chunks_per_kB"] = chunks_per_kb;
  state.counters["lines_per_kB"] = lines_per_kb;
}
BENCHMARK(BM_MemoryPer100MB)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- re-wrap

// A million lines of 80 characters, in coloured pieces, re-wrapped after a
// width change. At 984 px they fit; at 480 px every line breaks once.
void BM_RewrapMillionLines(benchmark::State& state) {
  const int width = int(state.range(0));
  const mud_text m = make_mud_text(81u * 1000000u, 80, 80, 0);
  text_store s;
  measure(s, 2000);
  append_pieces(s, m, m.bytes.size());
  if (s.last_line() != 1000000) state.SkipWithError("expected a million lines");
  bool wide = false;
  for (auto _ : state) {
    // Alternate between two widths so that every pass really re-cuts.
    measure(s, wide ? width + 8 : width);
    wide = !wide;
    s.rebuild_lines();
    benchmark::DoNotOptimize(s.last_line());
  }
  state.counters["lines"] = double(s.last_line());
  state.counters["lines_per_s"] = benchmark::Counter(double(s.last_line()) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RewrapMillionLines)->Arg(panel_px)->Arg(480)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- append

// Appending MUD-like text with wrapping at 984 px, in MB/s.
// The argument is the scrollback limit (0: every line kept).
void BM_AppendMudText(benchmark::State& state) {
  const mud_text m = make_mud_text(16u << 20, 40, 100, 20);
  text_store s;
  measure(s, panel_px);
  s.set_line_limit(int(state.range(0)));
  for (auto _ : state) {
    append_pieces(s, m, m.bytes.size());
    state.PauseTiming();
    s.clear_store();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.bytes.size()));
}
BENCHMARK(BM_AppendMudText)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same text in one append per line (client messages, logs replayed).
void BM_AppendWholeLines(benchmark::State& state) {
  const mud_text m = make_mud_text(16u << 20, 40, 100, 20);
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < m.bytes.size();) {
    const size_t end = m.bytes.find('\n', at) + 1;
    lines.push_back(std::string_view(m.bytes).substr(at, end - at));
    at = end;
  }
  text_store s;
  measure(s, panel_px);
  for (auto _ : state) {
    for (std::string_view l : lines) s.append_text(l);
    state.PauseTiming();
    s.clear_store();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.bytes.size()));
}
BENCHMARK(BM_AppendWholeLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

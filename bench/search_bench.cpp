// Finding text in a million-line scrollback: one step to the next match and
// one refinement of the pattern as the player types, plain and as a regular
// expression, and the worst step of all (a pattern found nowhere, so the
// step reads the whole history once) with the steps after it.
#include <benchmark/benchmark.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "display/text_search.h"

namespace {

constexpr int lines_total = 1000000;
constexpr text_position end_of_text{INT_MAX, INT_MAX};

const char* const words[] = {"the",    "goblin", "hits",   "you",   "with",  "its",   "rusty", "dagger",
                             "parry",  "attack", "north",  "south", "exits", "gold",  "coins", "says,",
                             "standing", "here.", "narrow", "path",  "winds", "pines", "<100hp", "95mv>"};

// A million lines of 40 to 100 characters in pieces of several colours, at
// 984 px (123 characters) so a few long ones wrap. One line in a thousand
// tells of Torvald.
const text_store& million_lines() {
  static const std::unique_ptr<text_store> store = [] {
    auto s = std::make_unique<text_store>();
    std::array<int, 256> w{};
    for (int i = 1; i < 127; ++i) w[size_t(i)] = 8;
    s->set_metrics(w, 14);
    s->set_panel_size(984, 600);
    uint64_t x = 0x9E3779B97F4A7C15u;
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return uint32_t(x >> 32);
    };
    std::string line;
    for (int n = 0; n < lines_total; ++n) {
      line.clear();
      const size_t length = 40 + next() % 61;
      if (n % 1000 == 500) line = "Torvald says, 'Well met.' ";
      while (line.size() < length) {
        line += words[next() % (sizeof words / sizeof *words)];
        line += ' ';
      }
      line += '\n';
      // Three colours a line.
      const size_t a = line.size() / 3, b = 2 * line.size() / 3;
      s->set_colours(rgb(192, 192, 192), rgb(0, 0, 0));
      s->append_text(std::string_view(line).substr(0, a));
      s->set_colours(rgb(255, 0, 0), rgb(0, 0, 0));
      s->append_text(std::string_view(line).substr(a, b - a));
      s->set_colours(rgb(0, 255, 0), rgb(0, 0, 0));
      s->append_text(std::string_view(line).substr(b));
    }
    return s;
  }();
  return *store;
}

// From one match to the next older one, a thousand lines apart; round the
// history it goes on from the newest again.
void BM_SearchNextMatch(benchmark::State& state) {
  const text_store& s = million_lines();
  text_search search;
  const bool regex = state.range(0) != 0;
  search.set_pattern(regex ? "torv[a-z]+ says" : "torvald says", false, regex);
  text_position at = end_of_text;
  const int64_t before = search.lines_read();
  for (auto _ : state) {
    const auto hit = search.find(s, at, search_direction::older, false);
    if (!hit) state.SkipWithError("no match");
    else at = {hit->line, hit->column};
  }
  state.counters["lines_read_per_step"] = double(search.lines_read() - before) / double(state.iterations());
  state.SetLabel(regex ? "regex" : "plain");
}
BENCHMARK(BM_SearchNextMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The player types one more character: the match the view stands on is
// kept when it still matches, else the step goes on to the next older one.
// Alternates "torval" and "torvald says, 'w" from the newest match.
void BM_SearchRefine(benchmark::State& state) {
  const text_store& s = million_lines();
  text_search search;
  const bool regex = state.range(0) != 0;
  search.set_pattern("torval", false, regex);
  const auto newest = search.find(s, end_of_text, search_direction::older, false);
  if (!newest) return state.SkipWithError("no match");
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    search.set_pattern(longer ? "torvald says, 'w" : "torval", false, regex);
    benchmark::DoNotOptimize(search.find(s, {newest->line, newest->column}, search_direction::older, true));
  }
  state.SetLabel(regex ? "regex" : "plain");
}
BENCHMARK(BM_SearchRefine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A pattern found nowhere: the first step reads every line once and comes
// back (a fresh search each time, so nothing it learnt is reused).
void BM_SearchWholeHistoryMiss(benchmark::State& state) {
  const text_store& s = million_lines();
  const bool regex = state.range(0) != 0;
  for (auto _ : state) {
    text_search search;
    search.set_pattern(regex ? "dragon[0-9]" : "dragon", state.range(1) != 0, regex);
    if (search.find(s, end_of_text, search_direction::older, false)) state.SkipWithError("found");
  }
  state.counters["lines"] = double(s.last_line());
  state.SetLabel(std::string(regex ? "regex" : "plain") + (state.range(1) ? ", match case" : ", any case"));
}
BENCHMARK(BM_SearchWholeHistoryMiss)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

// The same miss in the slices the find bar takes: one slice is what a
// single step of the window costs.
void BM_SearchMissSlice(benchmark::State& state) {
  const text_store& s = million_lines();
  const bool regex = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    text_search search;
    search.set_pattern(regex ? "dragon[0-9]" : "dragon", state.range(1) != 0, regex);
    state.ResumeTiming();
    const text_search::partial got =
        search.find_some(s, end_of_text, search_direction::older, false, text_search::slice_lines);
    if (!got.more) state.SkipWithError("not sliced");
  }
  state.counters["slice_lines"] = double(text_search::slice_lines);
  state.SetLabel(std::string(regex ? "regex" : "plain") + (state.range(1) ? ", match case" : ", any case"));
}
BENCHMARK(BM_SearchMissSlice)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

// After that miss the player types on ("dragons", "dragonz") or steps
// again: only lines newer than the miss are read.
void BM_SearchStepAfterMiss(benchmark::State& state) {
  const text_store& s = million_lines();
  text_search search;
  search.set_pattern("dragon", false, false);
  if (search.find(s, end_of_text, search_direction::older, false)) return state.SkipWithError("found");
  bool longer = false;
  const int64_t before = search.lines_read();
  for (auto _ : state) {
    longer = !longer;
    search.set_pattern(longer ? "dragons" : "dragonz", false, false);
    benchmark::DoNotOptimize(search.find(s, end_of_text, search_direction::older, true));
  }
  state.counters["lines_read_per_step"] = double(search.lines_read() - before) / double(state.iterations());
}
BENCHMARK(BM_SearchStepAfterMiss)->Unit(benchmark::kMillisecond);

}  // namespace

// The whole road of server text: the stream parser splits tags off, its text
// runs go through the text pipeline (colour codes parsed, lines assembled)
// into the render list and the text store,
// which wraps them for a 984-pixel panel. The input is a generated 20 MB of
// game-like text fed in 10,000-byte chunks, the size the connection drains.
//
// Besides the rate, each benchmark reports what the text costs in memory, per
// byte that reached the colour parser: the growth of the resident set
// (`resident_per_byte`) and what the store and the render list say they hold
// (`display_per_byte`), with the store's part split into its own copies of
// text (`store_text_per_byte`) and its lines (`lines_per_byte`); and the
// render list's bytes per byte of the text it keeps
// (`render_list_per_text_byte`).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "display/display_core.h"
#include "display/text_store.h"
#include "net/stream_parser.h"
#include "scripting/script_engine.h"

namespace {

constexpr size_t corpus_size = 20u << 20;
constexpr int chunk_size = 10000;
constexpr int panel_width = 984;

// A small deterministic generator, so every run parses the same bytes.
class generator {
 public:
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t below(uint32_t n) { return next() % n; }
  template <size_t N>
  const char* pick(const std::array<const char*, N>& words) {
    return words[below(N)];
  }

 private:
  uint32_t state_ = 0x9E3779B9u;
};

const std::array<const char*, 48> words = {
    "the",    "a",      "old",     "stone",   "road",   "north",  "market",  "square",  "lantern", "shadow",
    "wind",   "river",  "bridge",  "tower",   "guard",  "merchant", "sword", "shield",  "cloak",   "hooded",
    "silver", "coins",  "beneath", "ancient", "walls",  "of",     "and",     "with",    "you",     "see",
    "here",   "is",     "are",     "quiet",   "smoke",  "rises",  "from",    "chimney", "ravens",  "circle",
    "above",  "damp",   "moss",    "covers",  "every",  "cobble", "tavern",  "door",
};
const std::array<const char*, 8> names = {"Aldric", "Brenna", "Corvin", "Dagny", "Eirik", "Freya", "Gorm", "Hilde"};
const std::array<const char*, 6> colours = {"\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[34m", "\x1b[36m", "\x1b[37m"};

void add_words(std::string& out, generator& g, int count, bool coloured) {
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    if (coloured && g.below(4) == 0) {
      out += "\x1b[1m";
      out += g.pick(colours);
      out += g.pick(words);
      out += "\x1b[0m";
    } else {
      out += g.pick(words);
    }
  }
}

std::string make_corpus() {
  generator g;
  std::string out;
  out.reserve(corpus_size + 4096);
  while (out.size() < corpus_size) {
    switch (g.below(10)) {
      case 0:
      case 1:
      case 2: {  // a room: title, a long paragraph, exits
        out += "\x1b[1m\x1b[36m";
        add_words(out, g, 2 + int(g.below(3)), false);
        out += "\x1b[0m\r\n";
        for (int line = 0, lines = 1 + int(g.below(3)); line < lines; ++line) {
          add_words(out, g, 12 + int(g.below(50)), g.below(3) == 0);
          out += ".\r\n";
        }
        out += "\x1b[32m[Exits: north east south]\x1b[0m\r\n";
        break;
      }
      case 3:
      case 4:
      case 5: {  // chat
        out += "\x1b[1m\x1b[33m";
        out += g.pick(names);
        out += "\x1b[0m says, '";
        add_words(out, g, 3 + int(g.below(15)), true);
        out += "'\r\n";
        break;
      }
      case 6:
      case 7: {  // a prompt with its point tag
        out += "\x1b[0m<" + std::to_string(g.below(500)) + "hp " + std::to_string(g.below(300)) + "m " +
               std::to_string(g.below(200)) + "mv> ";
        out += ";shp;1 2 3 4 5 6;ehp;";
        break;
      }
      case 8:
        out += ";tbclear;";
        break;
      case 9: {  // combat
        out += "\x1b[31mThe ";
        out += g.pick(words);
        out += " hits you!\x1b[0m ";
        add_words(out, g, 4, false);
        out += "\r\n";
        break;
      }
    }
  }
  out.resize(corpus_size);
  return out;
}

const std::string& corpus() {
  static const std::string c = make_corpus();
  return c;
}

// Resident memory of the process, after handing freed memory back, so that
// the difference around a run is what the display keeps.
size_t resident_bytes() {
  malloc_trim(0);
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

std::array<int, 256> fixed_widths() {
  std::array<int, 256> w{};
  w.fill(8);
  return w;
}

// Triggers that fire on the corpus do nothing but count.
class counting_host final : public script_host {
 public:
  void send_command(std::string_view) override { ++sent; }
  void notice(std::string_view) override {}
  void echo(std::string_view, text_style) override {}
  void play_sound(std::string_view) override {}
  void copy_to_channel(std::string_view, const styled_line&) override {}
  void copy_to_popup(std::string_view, const styled_line&) override {}
  std::string status_value(std::string_view) override { return {}; }
  size_t sent = 0;
};

// A hundred triggers of every kind, a player's worth: most never match the
// corpus, a few match often (a word of combat, a name, a colour).
script_set hundred_triggers() {
  script_set s;
  const char* rare[] = {"You are hungry", "You are thirsty", "tells you", "gossips", "auctions", "You feel",
                        "is DEAD", "experience points", "You receive", "level"};
  for (int i = 0; i < 40; ++i) {
    trigger_rule t{.pattern = std::string(rare[i % 10]) + (i >= 10 ? " " + std::to_string(i) : ""),
                   .commands = "x"};
    s.triggers.push_back(t);
  }
  for (int i = 0; i < 30; ++i) {
    trigger_rule t{.pattern = "wyrm" + std::to_string(i), .kind = match_kind::word, .commands = "x"};
    s.triggers.push_back(t);
  }
  for (int i = 0; i < 26; ++i) {
    trigger_rule t{.pattern = "^(\\w+) (tells|asks) you '(.*)' " + std::to_string(i) + "$",
                   .kind = match_kind::regex, .commands = "reply $1"};
    s.triggers.push_back(t);
  }
  s.triggers.push_back({.pattern = "hits you", .span = highlight_span::line, .look = {0x31, true, false}});
  s.triggers.push_back({.pattern = "Aldric", .kind = match_kind::word, .span = highlight_span::words,
                        .look = {0x32, false, false}});
  s.triggers.push_back({.pattern = "^<([0-9]+)hp", .kind = match_kind::regex, .prompt = true, .commands = "x"});
  s.triggers.push_back({.pattern = "silver coins", .commands = "get coins"});
  return s;
}

// The output router's part: text runs through the text pipeline to the
// display, tags counted.
class display_sink : public stream_sink {
 public:
  explicit display_sink(display_core& d, line_observer* observer = nullptr) : incoming_(d, "main window") {
    if (observer) pipeline_.add_observer(*observer);
  }
  void on_text(const char* run, int length) override {
    incoming_.feed(run, length, &pipeline_);
    text_bytes += size_t(length);
  }
  // The end of a chunk: a prompt is drawn.
  void end_block() { pipeline_.end_block(); }
  void on_tag(const char*, const char*, int) override { ++tags; }
  void on_echo(bool) override {}
  void on_bell() override {}
  size_t text_bytes = 0;
  size_t tags = 0;

 private:
  text_pipeline pipeline_;
  text_stream incoming_;
};

size_t shown_bytes(const display_core& d) {
  size_t n = 0;
  d.for_each_run([&](const render_run& r) { n += r.text.size(); });
  return n;
}

struct no_op_observer final : line_observer {
  void on_line(styled_line&) override {}
};

void run_text_path(benchmark::State& state, bool frozen, int line_limit = 0, line_observer* observer = nullptr) {
  const std::string& input = corpus();
  double resident_per_byte = 0, display_per_byte = 0, list_per_text_byte = 0;
  double store_text_per_byte = 0, lines_per_byte = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t resident_before = resident_bytes();
    auto store = std::make_unique<text_store>();
    store->set_metrics(fixed_widths(), 16);
    store->set_panel_size(panel_width, 600);
    store->set_line_limit(line_limit);
    auto display = std::make_unique<display_core>(*store);
    display->frozen = frozen;
    display_sink sink(*display, observer);
    stream_parser parser(sink);
    state.ResumeTiming();

    for (size_t at = 0; at < input.size(); at += chunk_size) {
      parser.feed(input.data() + at, int(std::min<size_t>(chunk_size, input.size() - at)));
      sink.end_block();
    }

    state.PauseTiming();
    display->commit_run();
    const double received = double(sink.text_bytes);
    resident_per_byte = double(resident_bytes() - resident_before) / received;
    display_per_byte = double(store->memory_use().total() + display->render_list_bytes()) / received;
    list_per_text_byte = double(display->render_list_bytes()) / double(shown_bytes(*display));
    const text_store::memory_figures f = store->memory_use();
    store_text_per_byte = double(f.arena_bytes) / received;
    lines_per_byte = double(f.line_bytes) / received;
    benchmark::DoNotOptimize(sink.tags);
    display.reset();
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["resident_per_byte"] = resident_per_byte;
  state.counters["display_per_byte"] = display_per_byte;
  state.counters["render_list_per_text_byte"] = list_per_text_byte;
  state.counters["store_text_per_byte"] = store_text_per_byte;
  state.counters["lines_per_byte"] = lines_per_byte;
}

// Everything: stream parser, colour parser, render list, store and wrapping.
void BM_text_path(benchmark::State& state) { run_text_path(state, false); }
BENCHMARK(BM_text_path)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A frozen display: the same without the store, to see the parser's own share.
void BM_text_path_frozen(benchmark::State& state) { run_text_path(state, true); }
BENCHMARK(BM_text_path_frozen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Lines assembled for an observer that does nothing: what observing
// costs before any trigger.
void BM_text_path_observed(benchmark::State& state) {
  no_op_observer observer;
  run_text_path(state, false, 0, &observer);
}
BENCHMARK(BM_text_path_observed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with a hundred triggers of mixed kinds: one pass over each line
// finds the few that may match. Compare with BM_text_path.
void BM_text_path_triggers(benchmark::State& state) {
  counting_host host;
  script_engine engine(host, [] { return 0.0; });
  engine.set_rules(hundred_triggers());
  run_text_path(state, false, 0, &engine);
  state.counters["commands_sent"] = double(host.sent);
}
BENCHMARK(BM_text_path_triggers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole path under the default scrollback limit, which drops old lines
// as the text streams in.
void BM_text_path_limited(benchmark::State& state) { run_text_path(state, false, 20000); }
BENCHMARK(BM_text_path_limited)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

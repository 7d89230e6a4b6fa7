// Fuzzes the text pipeline's colour parse and line assembly, the render list
// and the text store together, at any panel width, font and wrap setting.
//
// Input layout: six header bytes (missing ones read as 0):
//   0-1  panel width, 1 + (little endian) % 2000
//   2    line height % 24 (0 is allowed: the store then assumes 20 lines)
//   3    width table variant % 4 (fixed, varied, some zero, some wider than
//        any panel)
//   4    bit 0 wrap off, bits 1-2 palette, bit 3 a line observer, bits 4-5
//        the charset % 3
//   5    panel height / 4
// then operations, each an op byte and, for those that take data, a length
// byte and that many bytes (fewer at the end of the input):
//   op % 16 = 0..7   parse_stream(data)        (so the stream is cut anywhere)
//             8      display_text(data)
//             9      set_attribute_codes(data[0], data[1])
//             10     the display's clear
//             11     freeze
//             12     thaw: rebuild the store from the render list
//             13     new panel width from data, then rebuild_lines
//             14     colour flash with data as arguments, then some ticks
//             15     data[0] % 6: reset, re-resolve, palette, commit, logs,
//                    wrap toggle with rebuild
//
// Beside it runs a reference: the parser written the slow, obvious way
// (text_reference.h, byte by byte into a string, runs as strings), feeding
// a second store.
// At the end both stores must hold the same lines and chunks, and the render
// list the same runs. Every line must fit the panel unless wrap is off or
// its first character alone does not fit; a line may end in the blank that
// overflowed, since a blank at a break stays on the upper line. An observer
// on the pipeline checks each whole line it sees (runs cover the text, one
// line feed at the end) and that a rewrite and a recolour of a copy keep
// that so.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_core.h"
#include "display/text_store.h"
#include "text/text_pipeline.h"
#include "text_reference.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "ansi/store invariant broken: %s\n", what);
  std::abort();
}

// The render list as plainly as it can be written, fed by the reference
// parse (text_reference.h).
class reference_display {
 public:
  struct run {
    std::string text;
    rgb colour;
    rgb background;
    bool painted;
    int flags;
    int code;
    bool operator==(const run&) const = default;
  };

  reference_display(text_store& s, text_charset charset) : store(s), parser(charset) { reset_attributes(); }

  // Pieces as the parser hands them on: up to a line feed, an escape, 256
  // bytes (a character is never cut), and the end of the call.
  struct piece_sink {
    reference_display& d;
    std::string piece;
    void text(const std::string& bytes) {
      if (d.parser.style != d.style) {
        if (!piece.empty()) d.emit(piece);
        piece.clear();
        d.style = d.parser.style;
        d.resolve();
      }
      if (piece.size() + bytes.size() > 256) {
        d.emit(piece);
        piece.clear();
      }
      piece += bytes;
      if (bytes == "\n" || piece.size() == 256) {
        d.emit(piece);
        piece.clear();
      }
    }
    void escape() {
      if (!piece.empty()) d.emit(piece);
      piece.clear();
    }
    void reset() {
      d.style = d.parser.style;
      d.reset_attributes();
      if (!d.at_line_start) d.emit("\n");
      if (!d.frozen) {
        while (d.store.last_line() < 2 * d.store.visible_lines() + 1) d.emit("\n");
        d.store.mark_screen_start();
      }
    }
  };

  void parse(const unsigned char* p, size_t n) {
    if (n == 0) return;
    piece_sink sink{*this, {}};
    for (size_t i = 0; i < n; ++i) parser.byte(p[i], sink);
    emit(sink.piece);
    style = parser.style;
    resolve();
  }

  // Client text: valid UTF-8 as it is, any other byte above 0x7F read as
  // Windows-1252.
  void display_text(std::string_view t) {
    static const char* const cp1252[32] = {
        "\u20ac", "\ufffd", "\u201a", "\u0192", "\u201e", "\u2026", "\u2020", "\u2021",
        "\u02c6", "\u2030", "\u0160", "\u2039", "\u0152", "\ufffd", "\u017d", "\ufffd",
        "\ufffd", "\u2018", "\u2019", "\u201c", "\u201d", "\u2022", "\u2013", "\u2014",
        "\u02dc", "\u2122", "\u0161", "\u203a", "\u0153", "\ufffd", "\u017e", "\u0178"};
    reference::decoder dec(text_charset::automatic);
    std::string out;
    auto put = [&](const std::string& ch) {
      if (ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0)
        out += cp1252[static_cast<unsigned char>(ch[1]) - 0x80];
      else
        out += ch;
    };
    for (const char c : t) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        for (const std::string& ch : dec.high_byte(static_cast<unsigned char>(c))) put(ch);
      } else {
        for (const std::string& ch : dec.other()) put(ch);
        out += c;
      }
    }
    for (const std::string& ch : dec.other()) put(ch);
    if (t.data() == nullptr) return;
    record(out);
    if (!frozen) store.append_text(out);
  }

  void sgr(uint32_t p) {
    style = parser.style = reference::single_code(style, p);
    resolve();
  }

  void resolve() {
    if (applied_valid && style == applied) return;
    const style_colours c = resolve_style(style, palette(selected_palette));
    current = {"", c.foreground, c.background, c.painted, style.flags, style.code};
    if (pending.text.empty()) pending = current;
    if (!frozen) colour_store(c.foreground, c.background, c.painted, style.flags);
    applied = style;
    applied_valid = true;
  }

  void reset_attributes() {
    style = parser.style = reset_style;
    applied_valid = false;
    resolve();
  }

  void commit() {
    if (pending.text.empty()) return;
    runs.push_back(pending);
    pending = current;
  }

  void clear_list() {
    commit();
    runs.clear();
    at_line_start = true;
    pending.flags = current.flags = 0;
    current.code = 0;
    pending.colour = current.colour = colours::black;
    pending.background = current.background = colours::black;
    pending.painted = current.painted = false;
  }

  void rebuild() {
    commit();
    store.clear_store();
    for (const run& r : runs) {
      colour_store(r.colour, r.background, r.painted, r.flags);
      // As the parser hands text over: a piece ends at each line feed and
      // holds at most 256 bytes, never part of a character.
      std::string_view rest = r.text;
      while (!rest.empty()) {
        size_t n = std::min<size_t>(rest.size(), 256);
        while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
        const size_t line_feed = rest.substr(0, n).find('\n');
        if (line_feed != std::string_view::npos) n = line_feed + 1;
        store.append_text(rest.substr(0, n));
        rest.remove_prefix(n);
      }
    }
    colour_store(current.colour, current.background, current.painted, current.flags);
  }

  // A background the text chose stays behind that text; any other becomes
  // the panel's fill.
  void colour_store(rgb foreground, rgb background, bool painted, int flags) {
    if (painted) store.set_painted_colours(foreground, background);
    else store.set_colours(foreground, background);
    store.set_decoration(uint8_t(((flags & attr::italic) ? text_decoration::italic : 0) |
                                 ((flags & attr::underline) ? text_decoration::underline : 0) |
                                 (painted ? text_decoration::painted : 0)));
  }

  text_store& store;
  reference::parser parser;
  bool frozen = false;
  bool at_line_start = true;
  text_style style = reset_style;
  text_style applied{};
  bool applied_valid = false;
  palette_id selected_palette = palette_id::standard;
  std::vector<run> runs;
  run pending{"", colours::black, colours::black, false, 0, 0};
  run current{"", colours::black, colours::black, false, 0, 0};

 private:
  void emit(std::string_view piece) {
    record(piece);
    if (!frozen) store.append_text(piece);
  }
  void record(std::string_view t) {
    if (t.empty()) return;
    at_line_start = t.back() == '\n';
    if (current.flags != pending.flags || current.colour != pending.colour || current.background != pending.background ||
        current.painted != pending.painted)
      commit();
    pending.text += t;
  }
};

void check_runs(const styled_line& l) {
  size_t at = 0;
  for (const styled_run& r : l.runs()) {
    require(r.begin == at && r.end > r.begin, "runs do not cover the line");
    at = r.end;
  }
  require(at == l.text().size(), "runs end before the text");
  const std::string_view content = l.content();
  require(content.find('\n') == std::string_view::npos, "line feed inside a line");
}

// Sees every line the pipeline hands on; edits only copies.
class line_checker final : public line_observer {
 public:
  void on_line(styled_line& line) override {
    check_runs(line);
    require(line.shown() <= line.text().size(), "more shown than the line holds");
    require(line.text().size() <= text_stream::longest_line + 1, "line longer than held");
    styled_line copy = line;
    const size_t n = copy.content().size();
    copy.recolour(n / 3, n / 2 + 1, {attr::bright, 0x31});
    check_runs(copy);
    copy.replace(n / 4, n / 2, "xy\nz");
    check_runs(copy);
    require(copy.whole() == line.whole(), "an edit changed the line's end");
    require(copy.content().size() == n - (n / 2 - n / 4) + 3, "a rewrite's length");
  }
};

std::array<int, 256> width_table(int variant) {
  std::array<int, 256> w{};
  for (int c = 0; c < 256; ++c) {
    switch (variant) {
      case 0: w[c] = 8; break;
      case 1: w[c] = 1 + (c * 37) % 16; break;
      case 2: w[c] = c % 3 == 0 ? 0 : 7; break;
      default: w[c] = (c == 'W' || c == 'M' || c == '.') ? 3000 : 8; break;
    }
  }
  return w;
}

void check_lines(const text_store& s) {
  const auto& widths = s.width_table();
  for (int n = 0; n <= s.last_line(); ++n) {
    const text_line l = s.line(n);
    if (!l) continue;
    int width = 0, blank_tail = 0, first_width = -1;
    for (const text_chunk& piece : l.chunks) {
      const text_chunk* c = &piece;
      require(c->length >= 0, "negative chunk length");
      int w = 0;
      for (int i = 0; i < c->length;) {
        const auto ch = static_cast<unsigned char>(c->text[i]);
        require(ch != '\n', "line feed stored in a chunk");
        uint32_t cp;
        const int n = decode_utf8(c->text + i, size_t(c->length - i), cp);
        require(cp != 0xFFFD || n == 3, "bytes that form no character stored");
        const int cw = cp < 0x80 ? widths[ch] : s.code_point_width(cp);
        w += cw;
        if (first_width < 0) first_width = cw;
        blank_tail = ch == ' ' ? blank_tail + cw : 0;
        i += n;
      }
      require(w == c->width, "chunk width differs from its characters");
      width += w;
    }
    if (!s.wrap_enabled() || first_width >= s.panel_width()) continue;
    require(width - blank_tail < s.panel_width(), "line wider than the panel");
  }
}

void compare_stores(const text_store& a, const text_store& b) {
  require(a.last_line() == b.last_line(), "stores differ in line count");
  require(a.screen_start() == b.screen_start(), "stores differ in the start of the screen");
  require(a.text_colour() == b.text_colour(), "stores differ in text colour");
  require(a.background_colour() == b.background_colour(), "stores differ in background");
  for (int n = 0; n <= a.last_line(); ++n) {
    const text_line la = a.line(n);
    const text_line lb = b.line(n);
    require(bool(la) == bool(lb), "line present in one store only");
    if (!la) continue;
    require(la.hard_break == lb.hard_break, "stores differ in a hard break");
    // Where one piece ends and the next begins depends on where the bytes
    // are kept; what is drawn is each character in its colours.
    auto styled = [](const text_line& l) {
      std::string text;
      std::vector<uint64_t> colours;
      for (const text_chunk& c : l.chunks) {
        text += c.view();
        colours.insert(colours.end(), size_t(c.length), uint64_t(c.foreground.value) << 24 | c.background.value);
      }
      return std::pair(text, colours);
    };
    const auto sa = styled(la), sb = styled(lb);
    require(sa.first == sb.first, "stores differ in a line's text");
    require(sa.second == sb.second, "stores differ in a character's colour");
  }
}

struct reader {
  const uint8_t* p;
  size_t left;
  uint8_t byte() {
    if (left == 0) return 0;
    --left;
    return *p++;
  }
  std::string_view data() {
    const size_t n = std::min<size_t>(byte(), left);
    std::string_view d(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return d;
  }
};

void set_geometry(text_store& s, int width, int height) {
  s.set_panel_size(width, height);
  s.rebuild_lines();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reader in{data, size};
  const int width = 1 + (in.byte() | in.byte() << 8) % 2000;
  const int line_height = in.byte() % 24;
  const std::array<int, 256> widths = width_table(in.byte() % 4);
  const uint8_t options = in.byte();
  const int height = in.byte() * 4;

  // The stores are kept from input to input (a new one allocates its first
  // block of line records, which dominates a short run); a clear empties them.
  static text_store store, mirror;
  for (text_store* s : {&store, &mirror}) {
    s->clear_store();
    s->set_metrics(widths, line_height);
    s->set_wrap_enabled(!(options & 1));
    set_geometry(*s, width, height);
  }
  display_core core(store);
  // What the router does: server text through the display's text stream,
  // each call a block of its own; client writes set the stream's style.
  // With an observer lines are assembled for it; without one text goes
  // straight on. Both must draw the same.
  static text_pipeline pipeline;
  static line_checker checker;
  pipeline.remove_observer(checker);
  if (options & 8) pipeline.add_observer(checker);
  text_stream incoming(core, "fuzz");
  auto reset_attributes = [&] {
    incoming.set_style(reset_style);
    core.reset_attributes();
  };
  const auto charset = static_cast<text_charset>((options >> 4 & 3) % 3);
  pipeline.set_charset(charset);
  reference_display ref(mirror, charset);
  core.set_palette(static_cast<palette_id>(options >> 1 & 3));
  ref.selected_palette = core.current_palette();
  colour_flash_list flashes;
  static std::FILE* sink = std::fopen("/dev/null", "wb");

  while (in.left > 0) {
    const uint8_t op = in.byte() % 16;
    if (op <= 7) {
      const std::string_view d = in.data();
      const bool arrived = incoming.feed(d.data(), int(d.size()), &pipeline);
      pipeline.end_block();
      ref.parse(reinterpret_cast<const unsigned char*>(d.data()), d.size());
      require(arrived == !d.empty(), "text arrived");
    } else if (op == 8) {
      const std::string_view d = in.data();
      core.display_text(d);
      ref.display_text(d);
    } else if (op == 9) {
      const int first = in.byte(), second = in.byte();
      incoming.set_style(apply_colour_code(apply_colour_code(incoming.style(), uint32_t(first)), uint32_t(second)));
      ref.sgr(uint32_t(first));
      ref.sgr(uint32_t(second));
      require(incoming.style() == ref.style, "client colours differ");
    } else if (op == 10) {
      incoming.clear();
      core.commit_run();
      core.clear_render_list();
      if (!core.frozen) store.clear_store();
      reset_attributes();
      ref.commit();
      ref.clear_list();
      if (!ref.frozen) mirror.clear_store();
      ref.reset_attributes();
      require(core.run_count() == 0, "runs left after a clear");
    } else if (op == 11) {
      core.frozen = ref.frozen = true;
    } else if (op == 12) {
      if (core.frozen) {
        core.frozen = ref.frozen = false;
        core.rebuild_store();
        ref.rebuild();
      }
    } else if (op == 13) {
      const int w = 1 + (in.byte() | in.byte() << 8) % 2000;
      set_geometry(store, w, height);
      set_geometry(mirror, w, height);
    } else if (op == 14) {
      const std::string_view d = in.data();
      const bool was_empty = flashes.empty();
      const int ticks = flashes.start(d);
      require(ticks >= 0, "negative flash length");
      if (ticks == 0) require(flashes.empty() == was_empty, "refused flash was added");
      for (int t = 0; t < 40 && !flashes.empty(); ++t) flashes.compute(colours::black);
    } else {
      switch (in.byte() % 6) {
        case 0:
          reset_attributes();
          ref.reset_attributes();
          break;
        case 1:
          core.invalidate_attributes();
          core.resolve_attributes();
          ref.applied_valid = false;
          ref.resolve();
          break;
        case 2:
          core.set_palette(static_cast<palette_id>(in.byte() % 4));
          ref.selected_palette = core.current_palette();
          break;
        case 3:
          core.commit_run();
          ref.commit();
          break;
        case 4:
          core.write_html_log(sink, 0);
          core.write_text_log(sink);
          ref.commit();
          break;
        case 5:
          store.set_wrap_enabled(!store.wrap_enabled());
          mirror.set_wrap_enabled(store.wrap_enabled());
          core.rebuild_store();
          ref.rebuild();
          break;
      }
    }
    require(core.style() == ref.style, "attributes differ");
    require(core.run_count() == ref.runs.size(), "run count differs");
  }

  core.commit_run();
  ref.commit();
  size_t i = 0;
  core.for_each_run([&](const render_run& r) {
    require(i < ref.runs.size(), "more runs than the reference");
    const reference_display::run& e = ref.runs[i++];
    require(r.text == e.text, "run text differs");
    require(r.colour == e.colour && r.background == e.background && r.painted == e.painted && r.flags == e.flags &&
                r.code == e.code,
            "run attributes differ");
  });
  require(i == ref.runs.size(), "fewer runs than the reference");

  // The text log is the runs' text, unchanged.
  char* log = nullptr;
  size_t log_size = 0;
  std::FILE* mem = open_memstream(&log, &log_size);
  core.write_text_log(mem);
  std::fclose(mem);
  std::string expected;
  for (const auto& r : ref.runs) expected += r.text;
  require(std::string_view(log, log_size) == expected, "text log differs from the runs");
  std::free(log);

  compare_stores(store, mirror);
  check_lines(store);
  return 0;
}

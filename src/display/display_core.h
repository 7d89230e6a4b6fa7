// The toolkit-free heart of a scrollback display: the attribute state, the
// render list (the display's whole history as coloured runs, for rebuilding
// and log export) and the frozen switch. It draws the styled lines the text
// pipeline gives it (src/text) and writes them into the text store of the
// display's text panel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/colour.h"
#include "text/colour_codes.h"
#include "text/text_pipeline.h"

class text_store;

// The four built-in palettes, 24 entries each: white, red, yellow, green,
// cyan, blue, purple, default; each dark, normal, bright.
// The high-contrast palette draws every colour light on the black ground
// (white, yellow, light blue...), never the dark shades.
enum class palette_id { standard = 0, bright = 1, zmud = 2, gmud = 3, high_contrast = 4 };
const std::array<rgb, 24>& palette(palette_id id);
const char* palette_name(palette_id id);  // "default", "bright", "ZMud-style", "GMud-style"
// The entry shown for a colour code and flags: bright for flags 4, dark for
// 8, normal for the rest (blink and reverse included).
rgb palette_colour(palette_id id, int code, int flags);

// The colours a display shows text of a style in under a palette. Whatever
// else writes text with its colours (the session log) takes them from here.
style_colours colours_of(text_style style, palette_id id);

// "dwhite" .. "bpurple" for the eight codes and three intensities, "bogus"
// for any other code.
const char* class_name(int code, int flags);

struct render_run {
  std::string_view text;  // line feeds included; UTF-8
  rgb colour;             // the foreground it was shown in
  int flags;
  int code;
  rgb background;  // black, the game's reverse grey, or a colour the text chose
  bool painted;    // the background was chosen by the text (see resolve_style)
  text_style style;
};

class display_core final : public line_sink {
 public:
  explicit display_core(text_store& store);
  ~display_core();
  display_core(const display_core&) = delete;
  display_core& operator=(const display_core&) = delete;

  // ---- output
  // Server text, from the display's text stream.
  void show_line(const styled_line& line, size_t from) override;
  void show_text(std::string_view piece, text_style style) override;
  void apply_style(text_style style) override;
  void bytes_arrived() override;
  void terminal_reset() override;
  // Client text, no escapes. Bytes above 0x7F that are no valid UTF-8 are
  // read as Windows-1252, the set the client's own messages come in.
  void display_text(std::string_view text);
  void set_attribute_codes(int first, int second);
  void reset_attributes();
  void resolve_attributes();
  void invalidate_attributes();  // after a font change: the next resolve applies
  // The palette colour codes resolve through from the next resolve on: text
  // already shown keeps its colours.
  void set_palette(palette_id id) { palette_ = id; }
  palette_id current_palette() const { return palette_; }

  int flags() const { return style_.flags; }
  int colour_code() const { return style_.code; }
  text_style style() const { return style_; }

  // ---- render list
  void commit_run();
  void clear_render_list();
  size_t run_count() const { return run_count_; }
  // The committed runs, oldest first (commit_run first to include pending
  // text). A run's view stays valid until the list is cleared, except for a
  // run the list had to keep in several records (one that crossed a block or
  // grew past a record's length): that one is handed over joined, valid only
  // during the call.
  template <typename F>
  void for_each_run(F&& f) const;
  // Clear the store and append every run again in its colours.
  void rebuild_store();
  // Bytes the render list holds: text, run headers and spare block space.
  size_t render_list_bytes() const;

  // ---- frozen: text goes only to the render list
  bool frozen = false;

  // ---- log export (both commit pending text first; neither closes the file)
  void write_html_log(std::FILE* file);
  // The same with the title's time given, so the page is reproducible.
  void write_html_log(std::FILE* file, std::time_t when);
  void write_text_log(std::FILE* file);

 private:
  palette_id palette_ = palette_id::standard;
  // The render list keeps its text in a few large blocks rather than one
  // string per run: scrollback may be kept without limit, so a run must
  // cost little more than its text (under a limit, whole blocks go, oldest
  // first). Each run is one or more records laid out as
  //   [attribute index: 2 bytes][length: 2 bytes, both little-endian][text]
  // where the index points into `attributes_`, the distinct attributes
  // seen (at most most_attributes; past that, new ones share the last
  // entry, which only a rebuild or a log would show), and the length's top bit says the
  // record carries on the run of the record before it (the index takes
  // 2 bytes now: 256- and 24-bit colours give more than a byte can name).
  // Recorded bytes never
  // move, so the text store points into them instead of keeping a copy; it
  // holds the block it points into for as long as it does.
  struct text_block {
    std::shared_ptr<char> owner;
    char* data = nullptr;
    size_t used = 0;  // bytes of sealed records
    size_t capacity = 0;
  };
  struct run_attributes {
    rgb colour;
    rgb background;
    bool painted = false;
    text_style style;
    bool operator==(const run_attributes&) const = default;
  };
  struct attributes_hash {
    size_t operator()(const run_attributes& a) const {
      uint64_t h = uint64_t(a.colour.value) << 32 ^ a.background.value ^ uint64_t(a.style.flags) << 24 ^
                   uint64_t(a.style.code) << 56 ^ uint64_t(a.style.foreground) * 0x9E3779B97F4A7C15u ^
                   uint64_t(a.style.background) * 0xC2B2AE3D27D4EB4Fu ^ uint64_t(a.painted);
      return size_t(h ^ h >> 29);
    }
  };
  static constexpr size_t record_header = 4;
  static constexpr size_t most_attributes = 65535;
  static constexpr size_t longest_record = 0x7FFF;
  static constexpr unsigned continued_bit = 0x8000;

  // Every record with its block's owner, oldest first.
  template <typename F>
  void for_each_record(F&& f) const;
  // Every run, with the owner of its bytes (null for a joined run).
  template <typename F>
  void for_each_run_kept(F&& f) const;

  void emit(std::string_view piece);
  void set_current_attributes(const style_colours& colours, text_style style);
  // Records text; where it landed when it landed in one piece, else empty.
  std::string_view record_text(std::string_view text);
  void send_to_store(std::string_view text, std::string_view recorded);
  uint16_t attribute_index(const run_attributes& a);
  void seal_record();
  void new_block(size_t need);
  void drop_old_blocks();
  void free_blocks();

  text_store& store_;

  // Attributes.
  bool at_line_start_ = true;  // the text recorded so far ends with a line feed (or there is none)
  text_style style_ = reset_style;
  text_style applied_{};
  bool applied_valid_ = false;  // false: nothing applied yet, the next resolve applies

  // Render list.
  std::vector<text_block> blocks_;
  std::vector<run_attributes> attributes_;
  std::unordered_map<run_attributes, uint16_t, attributes_hash> attribute_numbers_;
  uint16_t last_attribute_ = 0;
  size_t run_count_ = 0;
  // The pending record: its text follows a header left free at the end of
  // the last block's sealed records.
  size_t pending_length_ = 0;
  bool pending_continues_ = false;  // the pending record carries on a run already counted
  run_attributes pending_{colours::black, colours::black, false, {attr::normal, code_default}};
  run_attributes current_{colours::black, colours::black, false, {attr::normal, code_default}};
};

template <typename F>
void display_core::for_each_record(F&& f) const {
  for (const text_block& block : blocks_) {
    const char* p = block.data;
    const char* const end = block.data + block.used;
    while (p < end) {
      const unsigned index = unsigned(static_cast<uint8_t>(p[0])) | unsigned(static_cast<uint8_t>(p[1])) << 8;
      const run_attributes& a = attributes_[index];
      const unsigned word = unsigned(static_cast<uint8_t>(p[2])) | unsigned(static_cast<uint8_t>(p[3])) << 8;
      const size_t length = word & longest_record;
      p += record_header;
      f(render_run{std::string_view(p, length), a.colour, a.style.flags, a.style.code, a.background, a.painted,
                   a.style},
        (word & continued_bit) != 0, block.owner);
      p += length;
    }
  }
}

template <typename F>
void display_core::for_each_run_kept(F&& f) const {
  render_run held{};
  const std::shared_ptr<char>* held_owner = nullptr;
  bool have = false, joining = false;
  std::string joined;
  auto hand_over = [&] {
    if (!have) return;
    if (joining) held.text = joined;
    f(held, joining ? nullptr : held_owner);
  };
  for_each_record([&](const render_run& r, bool continued, const std::shared_ptr<char>& owner) {
    if (continued && have) {
      if (!joining) joined.assign(held.text);
      joining = true;
      joined.append(r.text);
      return;
    }
    hand_over();
    held = r;
    held_owner = &owner;
    have = true;
    joining = false;
  });
  hand_over();
}

template <typename F>
void display_core::for_each_run(F&& f) const {
  for_each_run_kept([&](const render_run& r, const std::shared_ptr<char>*) { f(r); });
}

// A background colour flash on a text panel: a list of flashes, newest
// first, each a start colour and segments of (target, steps).
class colour_flash_list {
 public:
  // Parses "start target steps [colour steps]..." and adds a flash. Returns
  // the number of ticks it runs (the sum of steps + 1), or 0 when refused
  // (malformed step count, or a segment of fewer than 1 step).
  int start(std::string_view arguments);
  bool empty() const { return flashes_.empty(); }
  // One step of every flash; the colour to fill with, `base` when none is left.
  rgb compute(rgb base);

 private:
  struct segment {
    rgb target;
    int steps;
    int progress;
  };
  struct flash {
    rgb current;
    std::vector<segment> segments;
    size_t first = 0;  // segments before it are done
  };
  std::vector<flash> flashes_;  // oldest first; walked from the back (the newest)
};

// RRGGBB from the first six characters; black when shorter or not hex.
rgb hex_colour(std::string_view text);

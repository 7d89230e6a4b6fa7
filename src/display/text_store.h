// The scrollback of one text panel: every append kept unwrapped (so the
// history can be re-wrapped at any width or font), the wrapped display lines
// built from it, and the view and selection fields the appends move.
// No toolkit here: the panel measures its font and hands the widths over.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/colour.h"

// One styled piece of a display line, as the store hands it out. `text`
// points at bytes the store keeps (its own or a caller's it was told to keep
// alive) and is not NUL-terminated; it never holds a line feed.
struct text_chunk {
  const char* text = nullptr;
  int length = 0;
  int width = 0;  // pixels: the sum of the width table over its bytes, as the line was laid out
  rgb foreground;
  rgb background;  // painted behind the text only with text_decoration::painted
  uint8_t decoration = 0;  // text_decoration bits

  std::string_view view() const { return {text, size_t(length)}; }
};

// How a chunk is drawn beside its colours.
namespace text_decoration {
constexpr uint8_t italic = 1;
constexpr uint8_t underline = 2;
// The text chose its background: the view fills it in behind the chunk.
// Otherwise only the panel's own fill shows there.
constexpr uint8_t painted = 4;
}  // namespace text_decoration

// One display line, decoded.
struct text_line {
  std::vector<text_chunk> chunks;
  bool hard_break = false;  // ended by a line feed (not a wrap)
  bool exists = false;      // false past the newest line
  explicit operator bool() const { return exists; }
};

// Normalised selection: start not after end, end column inclusive.
struct text_selection {
  bool selecting = false;  // between the press and the release that make it
  bool active = false;     // shown and copied
  int start_line = 0, start_column = 0, end_line = 0, end_column = 0;
  int anchor_line = 0, anchor_column = 0;
  int cursor_line = 0, cursor_column = 0;
};

class text_store {
 public:
  static constexpr int max_append = 7999;       // one append (and one wrap split) is cut here
  static constexpr int line_index_step = 65536;  // the line index grows by this many entries

  text_store();
  ~text_store();
  text_store(const text_store&) = delete;
  text_store& operator=(const text_store&) = delete;

  // ---- measuring. Stored text is UTF-8. The table gives the widths of the
  // characters U+0000..U+00FF (an ASCII byte is looked up directly, the
  // common and fast case); other characters are measured through
  // `set_character_measure` (once each, then kept), or without one take a
  // cell, the width of "0". Either way combining marks take no width and
  // East Asian wide characters two cells, so they keep their columns.
  void set_metrics(const std::array<int, 256>& widths, int line_height);
  void set_character_measure(std::function<int(uint32_t code_point)> measure);
  int char_width(unsigned char c) const { return widths_[c]; }
  int code_point_width(uint32_t code_point) const;
  // Pixels of `n` bytes of stored text.
  int text_width(const char* text, int n) const;
  const std::array<int, 256>& width_table() const { return widths_; }
  int line_height() const { return line_height_; }

  // ---- panel geometry. Lines are wrapped at the panel width; changing it
  // does not rebuild by itself (the panel compares against wrap_width).
  void set_panel_size(int width, int height);
  int panel_width() const { return panel_width_; }
  int panel_height() const { return panel_height_; }
  // Panel height / line height, at least 1; 20 while the line height is 0.
  int visible_lines() const;
  int wrap_width = -1;  // the width the lines were last built at

  void set_wrap_enabled(bool on) { wrap_enabled_ = on; }
  bool wrap_enabled() const { return wrap_enabled_; }

  // ---- colours for text appended from now on.
  void set_colours(rgb foreground, rgb background);  // background also becomes the base background
  rgb text_colour() const { return text_colour_; }
  rgb background_colour() const { return background_; }
  rgb base_background() const { return base_background_; }
  void set_background_colour(rgb c) { background_ = c; }  // a colour flash in progress
  // Colours for text that chose its own background (drawn with
  // text_decoration::painted): the panel's fill stays as it is.
  void set_painted_colours(rgb foreground, rgb background) {
    text_colour_ = foreground;
    painted_background_ = background;
  }
  // Italic and underline of text appended from now on.
  void set_decoration(uint8_t decoration) { decoration_ = decoration; }
  uint8_t decoration() const { return decoration_; }

  // ---- text
  // Cleans (tabs expanded, bytes that are no valid UTF-8 as U+FFFD, at most
  // 7999 bytes kept, never part of a character), stores and wraps. Line feeds at the start of the first
  // append after construction or a clear are dropped.
  void append_text(std::string_view text);
  // The same, for bytes that stay where they are for as long as `keeper`
  // lives: text that needs no cleaning is then not copied, the store points
  // into it and holds `keeper` until it is cleared.
  void append_text(std::string_view text, const std::shared_ptr<const void>& keeper);
  void rebuild_lines();  // re-wrap the whole history at the current panel width
  void clear_store();

  // ---- the scrollback limit, in display lines; 0 keeps every line. Past the
  // limit the oldest lines go once half the limit again has come in (so a
  // line is copied about twice over its life), and the view, the
  // selection and the screen start move with the lines they stood on. While
  // a limit is set, a display line is also cut after line_byte_limit bytes:
  // a line that never wraps (wrapping off, or a panel narrower than a
  // character) would otherwise hold any amount.
  static constexpr int line_byte_limit = 1024;
  void set_line_limit(int lines);
  int line_limit() const { return line_limit_; }
  // Lines dropped since the store was made: what the panel holds by line
  // number moves up by as many.
  int64_t dropped_lines() const { return dropped_lines_; }
  // Changes whenever line numbers stop meaning what they meant: a clear or
  // a re-wrap (dropped lines are counted above instead).
  uint64_t generation() const { return generation_; }

  // ---- the screen a terminal reset cleared. The newest line becomes the top
  // of a fresh screen: lines before it are not drawn while a bottom-anchored
  // view is at or below it, and scrolling back above it shows them as they
  // were. A reset so needs no screenful of empty lines.
  void mark_screen_start();
  int screen_start() const { return screen_start_; }
  // The first line the view may draw (and a click may hit).
  int first_shown_line() const { return !top_anchored && view_line >= screen_start_ ? screen_start_ : 0; }

  // ---- lines, for drawing, hit tests, selection and links
  int last_line() const { return last_line_; }
  // Display line n into `out`; false (and `out` emptied) when n is not a line.
  bool read_line(int n, text_line& out) const;
  text_line line(int n) const;
  std::string line_text(int n) const;  // at most 7999 bytes
  int line_index_capacity() const { return int(index_blocks_.size()) * line_index_step; }
  int column() const { return column_; }

  // ---- view fields: the appends move the view line of a bottom-anchored,
  // not held view to the newest line.
  int view_line = 0;
  bool held = false;
  bool top_anchored = false;

  text_selection selection;
  void clear_selection() { selection = text_selection{}; }
  // Set by clear and rebuild (which drop the selection); the panel repaints
  // and clears it.
  bool repaint_requested = false;

  // Held while appending, rebuilding, clearing, drawing and copying.
  std::mutex& mutex() const { return mutex_; }

  // ---- memory figures, for tests and benchmarks
  struct memory_figures {
    size_t text_bytes = 0;     // bytes copied into the store's own text arena
    size_t arena_bytes = 0;    // bytes of the arena blocks, used or not
    size_t chunks = 0;         // pieces the lines are made of
    size_t line_records = 0;   // display lines
    size_t line_bytes = 0;     // bytes of the encoded lines, their blocks and the line index
    size_t total() const { return arena_bytes + line_bytes; }
  };
  memory_figures memory_use() const;

 private:
  // Cuts piece k of the newest line after `offset` bytes, `head_width`
  // pixels wide; the rest follows as a piece of its own.
  void split_newest_piece(size_t k, int offset, int head_width);
  // Finished display lines are kept encoded, a few bytes per piece, and
  // decoded when asked for; only the newest line, which appends and wraps
  // change, is kept as pieces. Between them the lines hold every cleaned
  // byte in append order, with a hard break where each line feed was, so a
  // re-wrap lays the same pieces down again at the new width.
  //
  // Pieces point at bytes that never move: the arena's, or those of a
  // keeper the store holds until it is cleared.
  struct byte_blocks {
    std::vector<char*> blocks;
    size_t reserved = 0;  // sum of the block sizes
    size_t used = 0;      // bytes handed out
    char* cursor = nullptr;
    char* limit = nullptr;
    // At least n contiguous bytes at the cursor.
    char* reserve(size_t n) { return size_t(limit - cursor) >= n ? cursor : grow(n); }
    char* grow(size_t n);
    void commit(size_t n) {
      cursor += n;
      used += n;
    }
    void release();
  };
  // The line index: blocks of line_index_step entries, each the address of
  // a finished line's encoding. Left uninitialised, so the untouched part of
  // the newest block costs address space, not memory.
  using index_block = std::unique_ptr<const char*[]>;
  static index_block new_index_block() { return std::make_unique_for_overwrite<const char*[]>(line_index_step); }
  const char* entry(int n) const { return index_blocks_[size_t(n) >> 16][n & 0xFFFF]; }
  void set_entry(int n, const char* encoded);

  void add_piece(const char* text, int length, int width, rgb fg, rgb bg, uint8_t decoration);
  void finish_line(size_t pieces, bool hard_break, int width);
  bool copy_if_unchanged(const char* record);
  bool finished_lines_fit() const;
  void end_line();
  bool wrap_last_line();
  void append(std::string_view text, const std::shared_ptr<const void>* keeper);
  uint32_t colour_index(rgb fg, rgb bg, uint8_t decoration);
  void decode(const char* p, text_line& out) const;
  void release_lines();
  void cut_long_line();
  void keep_within_limit();
  void drop_oldest_lines(int count);
  bool move_line(const char* record);

  std::array<int, 256> widths_{};
  std::function<int(uint32_t)> measure_character_;
  // Widths of characters past U+00FF met so far (bounded; past the bound
  // they are measured each time).
  mutable std::unordered_map<uint32_t, int> character_widths_;
  bool widths_changed_ = false;  // the widths the lines were laid out with are stale until the next rebuild
  int line_height_ = 0;
  int panel_width_ = 1;
  int panel_height_ = 1;
  bool wrap_enabled_ = true;
  bool at_start_ = true;
  int column_ = 0;
  int last_line_ = 0;
  int last_line_width_ = 0;  // pixel width of the newest line
  int screen_start_ = 0;
  rgb text_colour_ = colours::white;
  rgb background_ = colours::black;
  rgb base_background_ = colours::black;
  rgb painted_background_ = colours::black;
  uint8_t decoration_ = 0;
  std::vector<text_chunk> newest_;  // the pieces of the newest line
  int newest_bytes_ = 0;            // their length
  int line_limit_ = 0;
  int64_t dropped_lines_ = 0;
  uint64_t generation_ = 0;
  std::vector<index_block> index_blocks_;
  byte_blocks encoded_;  // the finished lines
  size_t pieces_ = 0;    // in the finished lines
  // The (foreground, background, decoration) sets a line names by number;
  // past the limit a set is written out in full.
  struct colour_set {
    rgb foreground, background;
    uint8_t decoration;
  };
  std::vector<colour_set> colour_pairs_;
  std::unordered_map<uint64_t, uint32_t> colour_numbers_;
  struct recent_colour {
    uint64_t key = 0;
    uint32_t number = 0;  // 0: empty
  };
  std::array<recent_colour, 256> recent_colours_{};
  byte_blocks arena_;  // cleaned text the store copied
  std::vector<std::shared_ptr<const void>> keepers_;
  mutable std::mutex mutex_;
};

// A plain ASCII stand-in for a Latin-1 character above 0x7F.
char transliterate(unsigned char c);

// (line, column) under pixel (x, y) of a panel showing `store`; see the view
// for the anchoring rules. Takes no lock: the caller holds the store's.
struct text_position {
  int line = 0;
  int column = 0;
};
text_position hit_test(const text_store& store, int x, int y);

// The selected text: soft-wrapped lines joined, hard breaks as "\r\n".
std::string selected_text(const text_store& store);

// A link around byte `p` of a line's text: first and last byte, inclusive.
struct link_span {
  int start = -1;
  int end = -1;
  bool found() const { return start >= 0; }
};
link_span find_link(std::string_view line, int p);

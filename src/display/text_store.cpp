#include "display/text_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "display/object_pool.h"

template <>
struct pool_type_name<text_chunk> {
  static constexpr const char* value = "class kest_textctrl_chunk";
};

namespace {

using chunk_pool = object_pool<text_chunk>;

static_assert(text_store::line_index_step == 65536, "record() splits line numbers at bit 16");

// Arena blocks start small (a popup holds a few lines) and double up to this.
constexpr size_t first_arena_block = 4096;
constexpr size_t largest_arena_block = size_t(1) << 20;

// A chunk grown by merging stops growing here, so its width and length stay
// far from overflow even on an endless unwrapped line.
constexpr int merge_limit = 1 << 20;

// Bytes that append_text copies unchanged and counts as one column.
enum byte_class : unsigned char { plain, high, tab, line_feed, carriage_return };

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> c{};
  for (int i = 0x80; i < 256; ++i) c[i] = high;
  c['\t'] = tab;
  c['\n'] = line_feed;
  c['\r'] = carriage_return;
  return c;
}
constexpr std::array<unsigned char, 256> classes = make_classes();

// Bytes 0x80..0xFF, sixteen to a row.
constexpr char transliteration[] =
    "E 'f\"-tt^%S<O Z "
    " ''\"\"*--~ s>o zY"
    " !cLoY|S-Ca<!-R-"
    "ox23'uP..1o>   ?"
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUYPS"
    "aaaaaaaceeeeiiii"
    "onooooo/ouuuuypy";
static_assert(sizeof transliteration == 129);

int measure(const std::array<int, 256>& widths, const char* p, int n) {
  int w = 0;
  for (int i = 0; i < n; ++i) w += widths[static_cast<unsigned char>(p[i])];
  return w;
}

// The chunk whose `next` field `tail` points at.
text_chunk* owner_of_tail(text_chunk** tail) {
  return reinterpret_cast<text_chunk*>(reinterpret_cast<char*>(tail) - offsetof(text_chunk, next));
}

}  // namespace

char transliterate(unsigned char c) { return c < 0x80 ? char(c) : transliteration[c - 0x80]; }

// ---------------------------------------------------------------- arena

char* text_store::text_arena::reserve(size_t n) {
  if (size_t(limit - cursor) >= n) return cursor;
  // The tail of the old block is abandoned: a piece never straddles blocks.
  size_t size = blocks.empty() ? first_arena_block : std::min(largest_arena_block, 2 * size_t(limit + 1 - blocks.back()));
  size = std::max(size, n + 1);
  char* block = static_cast<char*>(std::malloc(size));
  if (!block) std::abort();
  blocks.push_back(block);
  reserved += size;
  cursor = block;
  // One byte is never handed out, so the last piece of a block and the first
  // of the next can never look adjacent and be merged into one chunk.
  limit = block + size - 1;
  return cursor;
}

void text_store::text_arena::release() {
  for (char* b : blocks) std::free(b);
  blocks.clear();
  reserved = used = 0;
  cursor = limit = nullptr;
}

// ---------------------------------------------------------------- records

void text_store::reset_record(text_line& l) {
  l.first = nullptr;
  l.tail = &l.first;
  l.hard_break = false;
}

void text_store::make_record(int n) {
  if (n < records_made_) return;  // kept from before a clear or re-wrap, and already empty
  // The index grows a step at a time; the records themselves never move.
  while (size_t(n) >= line_blocks_.size() * line_index_step)
    line_blocks_.push_back(static_cast<text_line*>(::operator new(sizeof(text_line) * line_index_step)));
  for (; records_made_ <= n; ++records_made_) ::new (&record(records_made_)) text_line;
}

text_chunk* text_store::take_chunk() {
  ++chunks_in_use_;
  return chunk_pool::take();
}

void text_store::release_chain(text_chunk* c) {
  while (c) {
    text_chunk* next = c->next;
    chunk_pool::give_back(c);
    --chunks_in_use_;
    c = next;
  }
}

// ---------------------------------------------------------------- life

text_store::text_store() { make_record(0); }

text_store::~text_store() {
  for (int i = 0; i <= last_line_; ++i) release_chain(record(i).first);
  arena_.release();
  for (text_line* b : line_blocks_) ::operator delete(b);
}

void text_store::set_metrics(const std::array<int, 256>& widths, int line_height) {
  if (widths != widths_) widths_changed_ = true;
  widths_ = widths;
  line_height_ = line_height;
}

void text_store::set_panel_size(int width, int height) {
  panel_width_ = width;
  panel_height_ = height;
}

int text_store::visible_lines() const {
  if (line_height_ <= 0) return 20;
  return std::max(1, panel_height_ / line_height_);
}

void text_store::set_colours(rgb foreground, rgb background) {
  text_colour_ = foreground;
  background_ = background;
  base_background_ = background;
}

const text_line* text_store::line(int n) const {
  if (n < 0 || n > last_line_) return nullptr;
  return &record(n);
}

std::string text_store::line_text(int n) const {
  std::string s;
  const text_line* l = line(n);
  if (!l) return s;
  for (const text_chunk* c = l->first; c && int(s.size()) < max_append; c = c->next)
    s.append(c->text, size_t(std::min(c->length, max_append - int(s.size()))));
  return s;
}

size_t text_store::chunk_blocks_allocated() const { return chunk_pool::blocks(); }
size_t text_store::free_chunks() const { return chunk_pool::free_objects(); }

text_store::memory_figures text_store::memory_use() const {
  memory_figures m;
  m.text_bytes = arena_.used;
  m.arena_bytes = arena_.reserved;
  m.chunks = chunks_in_use_;
  m.line_records = size_t(records_made_);
  // Untouched records of the newest block cost address space, not memory.
  m.line_bytes = size_t(records_made_) * sizeof(text_line) + line_blocks_.capacity() * sizeof(text_line*);
  return m;
}

// ---------------------------------------------------------------- building lines

// Puts a piece of one display line at the end of the newest line, either as
// a chunk of its own (`reuse`, or a fresh one from the pool) or, when it has
// the same colours and its bytes directly follow the line's last chunk in the
// arena, by lengthening that chunk: it draws exactly the same either way and
// saves a chunk. Pieces that a wrap had cut apart join up again this way on
// a re-wrap.
void text_store::add_piece(const char* text, int length, int width, rgb fg, rgb bg, text_chunk* reuse) {
  text_line& l = record(last_line_);
  text_chunk* last = l.first ? owner_of_tail(l.tail) : nullptr;
  if (last && last->text + last->length == text && last->foreground == fg && last->background == bg &&
      last->length + length <= merge_limit) {
    last->length += length;
    last->width += width;
    if (reuse) release_chain(reuse);
  } else {
    text_chunk* c = reuse ? reuse : take_chunk();
    c->text = text;
    c->next = nullptr;
    c->foreground = fg;
    c->background = bg;
    c->width = width;
    c->length = length;
    *l.tail = c;
    l.tail = &c->next;
  }
  last_line_width_ += width;
  if (wrap_enabled_)
    while (last_line_width_ >= panel_width_ && wrap_last_line()) {
    }
}

void text_store::open_next_line(text_chunk* first, text_chunk** tail, int width) {
  ++last_line_;
  make_record(last_line_);
  text_line& l = record(last_line_);
  l.first = first;
  l.tail = first ? tail : &l.first;
  last_line_width_ = width;
  if (!top_anchored && !held) view_line = last_line_;
}

void text_store::end_line() {
  record(last_line_).hard_break = true;
  open_next_line(nullptr, nullptr, 0);
}

// Breaks the newest line where it first reaches the panel width: after the
// last space or tab before that point (the blank stays on the upper line),
// else before the character that does not fit. A line whose first character
// is already too wide is left alone. Returns whether it broke the line.
bool text_store::wrap_last_line() {
  text_line& l = record(last_line_);
  int sum = 0;
  bool first_char = true;
  text_chunk* prev = nullptr;
  text_chunk* blank_chunk = nullptr;
  int blank_offset = 0, blank_sum = 0, blank_chunk_start = 0;

  for (text_chunk* c = l.first; c; prev = c, c = c->next) {
    const int chunk_start = sum;
    if (sum + c->width < panel_width_) {
      // The whole chunk fits: only its last blank matters. Stored text has
      // no tabs left, so a blank is a space.
      const char* last = nullptr;
      for (const char* q = c->text + c->length; q != c->text;)
        if (*--q == ' ') {
          last = q;
          break;
        }
      if (last) {
        blank_chunk = c;
        blank_offset = int(last - c->text) + 1;
        blank_sum = sum + c->width - measure(widths_, last + 1, c->length - blank_offset);
        blank_chunk_start = chunk_start;
      }
      sum += c->width;
      if (c->length) first_char = false;
      continue;
    }
    for (int i = 0; i < c->length; ++i) {
      const unsigned char ch = static_cast<unsigned char>(c->text[i]);
      const int w = widths_[ch];
      if (ch == ' ' || ch == '\t') {
        blank_chunk = c;
        blank_offset = i + 1;
        blank_sum = sum + w;
        blank_chunk_start = chunk_start;
      }
      sum += w;
      if (sum < panel_width_) {
        first_char = false;
        continue;
      }
      if (first_char) return false;

      // Cut chunk `at` at byte `offset`; `upper` is the upper line's width.
      text_chunk* at = c;
      int offset = i, upper = sum - w, at_start = chunk_start;
      text_chunk* before = prev;
      if (blank_chunk) {
        at = blank_chunk;
        offset = blank_offset;
        upper = blank_sum;
        at_start = blank_chunk_start;
      }
      text_chunk* rest;
      text_chunk** rest_tail = l.tail;
      if (offset == 0) {  // before a chunk: `at` is not the line's first one
        rest = at;
      } else if (offset == at->length) {
        before = at;
        rest = at->next;
      } else {
        before = at;
        rest = take_chunk();
        rest->text = at->text + offset;
        rest->next = at->next;
        rest->foreground = at->foreground;
        rest->background = at->background;
        rest->length = at->length - offset;
        const int head_width = upper - at_start;
        rest->width = at->width - head_width;
        at->length = offset;
        at->width = head_width;
        if (!rest->next) rest_tail = &rest->next;
      }
      before->next = nullptr;
      l.tail = &before->next;
      open_next_line(rest, rest_tail, last_line_width_ - upper);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- operations

void text_store::append_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (at_start_) {
    while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    at_start_ = false;
  }
  if (text.empty()) return;

  // Clean straight into the arena. Line feeds take a place in the 7999 but
  // are not stored: each one ends the segment before it, and the segments of
  // one append follow each other in the arena.
  const size_t room = std::min(size_t(max_append), text.size() * 8);
  char* const out = arena_.reserve(room);
  int kept = 0;     // bytes of the cleaned text, line feeds included
  int written = 0;  // bytes stored in the arena
  int segment = 0;  // where the current segment began in `out`
  int width = 0;    // of the current segment
  const rgb fg = text_colour_, bg = background_;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();

  auto put = [&](unsigned char c) {
    if (kept < max_append) {
      out[written++] = char(c);
      ++kept;
      width += widths_[c];
    }
  };

  while (p < end) {
    // Most bytes are plain: copy them in runs.
    const unsigned char* run = p;
    while (p < end && classes[*p] == plain) ++p;
    if (p != run) {
      column_ += int(p - run);
      const int n = std::min(int(p - run), max_append - kept);
      for (int i = 0; i < n; ++i) {
        out[written + i] = char(run[i]);
        width += widths_[run[i]];
      }
      written += n;
      kept += n;
      if (p == end) break;
    }
    const unsigned char c = *p++;
    switch (classes[c]) {
      case plain:
        break;
      case high:
        put(static_cast<unsigned char>(transliteration[c - 0x80]));
        ++column_;
        break;
      case tab:
        do {
          put(' ');
          ++column_;
        } while (column_ % 8 != 0);
        break;
      case carriage_return:
        put(c);
        column_ = 0;
        break;
      case line_feed:
        column_ = 0;
        if (kept >= max_append) break;
        ++kept;
        if (written > segment) add_piece(out + segment, written - segment, width, fg, bg, nullptr);
        end_line();
        segment = written;
        width = 0;
        break;
    }
  }
  if (written > segment) add_piece(out + segment, written - segment, width, fg, bg, nullptr);
  arena_.cursor += written;
  arena_.used += size_t(written);
}

void text_store::rebuild_lines() {
  // The selection is part of what the lock guards: a copy to the clipboard
  // reads it together with the lines.
  std::lock_guard lock(mutex_);
  clear_selection();
  repaint_requested = true;

  // Every byte is still in the lines, in order: a hard break stands for the
  // line feed it replaced, a soft break for nothing. Take the chunks out and
  // lay them down again at the current width.
  struct old_line {
    text_chunk* first;
    bool hard_break;
  };
  std::vector<old_line> old;
  old.reserve(size_t(last_line_) + 1);
  for (int i = 0; i <= last_line_; ++i) {
    text_line& l = record(i);
    old.push_back({l.first, l.hard_break});
    reset_record(l);
  }
  last_line_ = 0;
  last_line_width_ = 0;
  view_line = 0;
  const bool remeasure = widths_changed_;
  widths_changed_ = false;
  const int old_screen_start = screen_start_;
  screen_start_ = 0;

  for (size_t i = 0; i < old.size(); ++i) {
    const old_line& o = old[i];
    // The line that began the screen begins it again, at its new number.
    if (int(i) == old_screen_start) screen_start_ = last_line_;
    for (text_chunk* c = o.first; c;) {
      text_chunk* next = c->next;
      c->next = nullptr;
      const int w = remeasure ? measure(widths_, c->text, c->length) : c->width;
      add_piece(c->text, c->length, w, c->foreground, c->background, c);
      c = next;
    }
    if (o.hard_break) end_line();
  }
}

void text_store::clear_store() {
  // The selection is part of what the lock guards: a copy to the clipboard
  // reads it together with the lines.
  std::lock_guard lock(mutex_);
  clear_selection();
  repaint_requested = true;
  for (int i = 0; i <= last_line_; ++i) {
    release_chain(record(i).first);
    reset_record(record(i));
  }
  last_line_ = 0;
  last_line_width_ = 0;
  column_ = 0;
  view_line = 0;
  screen_start_ = 0;
  at_start_ = true;
  arena_.release();
}

void text_store::mark_screen_start() {
  std::lock_guard lock(mutex_);
  screen_start_ = last_line_;
}

#include "display/text_store.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>

#include <cstring>

#include "text/charset.h"

namespace {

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

// The sum of the widths of `n` bytes, in four sums side by side so each
// table look-up need not wait for the addition before it; -1 when a byte is
// above 0x7F (a character of several bytes, measured apart).
int measure_bytes(const std::array<int, 256>& widths, const char* text, int n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int w0 = 0, w1 = 0, w2 = 0, w3 = 0;
  unsigned any = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    w0 += widths[p[i]];
    w1 += widths[p[i + 1]];
    w2 += widths[p[i + 2]];
    w3 += widths[p[i + 3]];
    any |= unsigned(p[i]) | p[i + 1] | p[i + 2] | p[i + 3];
  }
  for (; i < n; ++i) {
    w0 += widths[p[i]];
    any |= p[i];
  }
  return (any & 0x80) ? -1 : w0 + w1 + w2 + w3;
}

constexpr size_t most_character_widths = 65536;

// Eight bytes at a time, in the order they lie in memory (bit 7 of byte 0
// lowest): a mask with bit 7 set in the bytes that are tabs, line feeds,
// carriage returns or above 0x7F (the bytes append_text does not copy as
// they are). Where a byte is flagged, every byte below it is flagged only if
// it is one of those: the lowest flag is exact.
constexpr uint64_t ones = 0x0101010101010101u;
constexpr uint64_t highs = 0x8080808080808080u;
constexpr uint64_t zero_bytes(uint64_t y) { return (y - ones) & ~y & highs; }
constexpr uint64_t special_bytes(uint64_t x) {
  return (x & highs) | zero_bytes(x ^ (ones * '\t')) | zero_bytes(x ^ (ones * '\n')) | zero_bytes(x ^ (ones * '\r'));
}
// Whether any byte is above 0x7F or a tab.
constexpr bool has_high_or_tab(uint64_t x) { return ((x & highs) | zero_bytes(x ^ (ones * '\t'))) != 0; }

uint64_t load8(const unsigned char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// Whether some byte is above 0x7F: a character of several bytes.
bool has_high_byte(const char* text, int n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int i = 0;
  for (; i + 8 <= n; i += 8)
    if (load8(p + i) & highs) return true;
  for (; i < n; ++i)
    if (p[i] & 0x80) return true;
  return false;
}

// The first byte at or after `p` that is not plain, or `end`.
const unsigned char* next_special(const unsigned char* p, const unsigned char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - p >= 8; p += 8)
      if (const uint64_t flags = special_bytes(load8(p))) return p + (std::countr_zero(flags) >> 3);
    if (p == end) return end;
    // The last few bytes, padded with zero bytes (which are plain).
    uint64_t x = 0;
    std::memcpy(&x, p, size_t(end - p));
    const uint64_t flags = special_bytes(x);
    return flags ? p + (std::countr_zero(flags) >> 3) : end;
  }
  while (p < end && classes[*p] == plain) ++p;
  return p;
}

// Colour pairs a line names by number; a store seldom sees more than a few
// dozen, and past this many a pair is written out in full.
constexpr uint32_t numbered_pairs = 4096;

// Encoding of a finished line:
//   varint  pieces << 1 | hard break
//   varint  the line's width in pixels, with the widths it was laid out in
//   8 bytes the first piece's text address (only when there are pieces)
//   per piece: for all but the first, a zigzag varint of the distance from
//   the end of the piece before; a varint length; a varint width; a varint
//   colour: 0 and seven bytes (foreground, background, decoration), or a
//   set's number + 1.
constexpr size_t most_per_piece = 10 + 10 + 10 + 8;

char* put_varint(char* p, uint64_t v) {
  while (v >= 0x80) {
    *p++ = char(v | 0x80);
    v >>= 7;
  }
  *p++ = char(v);
  return p;
}

uint64_t get_varint(const char*& p) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<uint8_t>(*p++);
    v |= uint64_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return v;
  }
}

char* put_rgb(char* p, rgb c) {
  *p++ = char(c.value >> 16);
  *p++ = char(c.value >> 8);
  *p++ = char(c.value);
  return p;
}

rgb get_rgb(const char*& p) {
  const uint32_t v = uint32_t(uint8_t(p[0])) << 16 | uint32_t(uint8_t(p[1])) << 8 | uint8_t(p[2]);
  p += 3;
  return rgb(v);
}

}  // namespace

char transliterate(unsigned char c) { return c < 0x80 ? char(c) : transliteration[c - 0x80]; }

// ---------------------------------------------------------------- widths

void text_store::set_character_measure(std::function<int(uint32_t)> measure) {
  measure_character_ = std::move(measure);
  character_widths_.clear();
  if (last_line_ > 0 || !newest_.empty()) widths_changed_ = true;
}

int text_store::code_point_width(uint32_t cp) const {
  if (cp < 0x80) return widths_[cp];
  const int columns = code_point_columns(cp);
  if (columns == 0) return 0;
  const int cell = widths_['0'];
  if (columns == 2) return 2 * cell;
  if (cp < 0x100 && widths_[cp] > 0) return widths_[cp];
  if (!measure_character_) return cell;
  const auto found = character_widths_.find(cp);
  if (found != character_widths_.end()) return found->second;
  const int w = std::max(measure_character_(cp), 0);
  if (character_widths_.size() < most_character_widths) character_widths_.emplace(cp, w);
  return w;
}

int text_store::text_width(const char* text, int n) const {
  const int fast = measure_bytes(widths_, text, n);
  if (fast >= 0) return fast;
  int w = 0;
  for (int i = 0; i < n;) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      w += widths_[static_cast<unsigned char>(text[i++])];
      continue;
    }
    uint32_t cp;
    i += decode_utf8(text + i, size_t(n - i), cp);
    w += code_point_width(cp);
  }
  return w;
}

// ---------------------------------------------------------------- byte blocks

char* text_store::byte_blocks::grow(size_t n) {
  // The tail of the old block is abandoned: a piece never straddles blocks.
  size_t size = blocks.empty() ? first_arena_block : std::min(largest_arena_block, 2 * size_t(limit + 1 - blocks.back()));
  size = std::max(size, n + 1);
  char* block = static_cast<char*>(std::malloc(size));
  if (!block) std::abort();
  blocks.push_back(block);
  reserved += size;
  cursor = block;
  // One byte is never handed out, so the last piece of a block and the first
  // of the next can never look adjacent and be merged into one piece.
  limit = block + size - 1;
  return cursor;
}

void text_store::byte_blocks::release() {
  for (char* b : blocks) std::free(b);
  blocks.clear();
  reserved = used = 0;
  cursor = limit = nullptr;
}

// ---------------------------------------------------------------- life

text_store::text_store() { index_blocks_.push_back(new_index_block()); }

text_store::~text_store() {
  release_lines();
  arena_.release();
}

void text_store::set_metrics(const std::array<int, 256>& widths, int line_height) {
  // Lines laid out with the old widths must be measured again on the next
  // re-wrap; an empty store has none.
  if (widths != widths_ && (last_line_ > 0 || !newest_.empty())) widths_changed_ = true;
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

// ---------------------------------------------------------------- reading lines

void text_store::decode(const char* p, text_line& out) const {
  out.chunks.clear();
  const uint64_t header = get_varint(p);
  out.hard_break = header & 1;
  const uint64_t count = header >> 1;
  get_varint(p);  // the width
  if (count == 0) return;
  const char* text;
  std::memcpy(&text, p, sizeof text);
  p += sizeof text;
  out.chunks.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    if (i > 0) {
      const uint64_t z = get_varint(p);
      text += (z & 1) ? -int64_t(z >> 1) - 1 : int64_t(z >> 1);
    }
    text_chunk c;
    c.text = text;
    c.length = int(get_varint(p));
    c.width = int(get_varint(p));
    const uint64_t colour = get_varint(p);
    if (colour == 0) {
      c.foreground = get_rgb(p);
      c.background = get_rgb(p);
      c.decoration = static_cast<uint8_t>(*p++);
    } else {
      c.foreground = colour_pairs_[colour - 1].foreground;
      c.background = colour_pairs_[colour - 1].background;
      c.decoration = colour_pairs_[colour - 1].decoration;
    }
    out.chunks.push_back(c);
    text += c.length;
  }
}

bool text_store::read_line(int n, text_line& out) const {
  out.exists = n >= 0 && n <= last_line_;
  if (!out.exists || n == last_line_) {
    out.chunks.clear();
    if (out.exists) out.chunks = newest_;
    out.hard_break = false;
    return out.exists;
  }
  decode(entry(n), out);
  return true;
}

text_line text_store::line(int n) const {
  text_line l;
  read_line(n, l);
  return l;
}

std::string text_store::line_text(int n) const {
  std::string s;
  text_line l;
  if (!read_line(n, l)) return s;
  for (const text_chunk& c : l.chunks) {
    if (int(s.size()) >= max_append) break;
    s.append(c.text, size_t(std::min(c.length, max_append - int(s.size()))));
  }
  return s;
}

text_store::memory_figures text_store::memory_use() const {
  memory_figures m;
  m.text_bytes = arena_.used;
  m.arena_bytes = arena_.reserved;
  m.chunks = pieces_ + newest_.size();
  m.line_records = size_t(last_line_) + 1;
  // Untouched entries of the newest index block cost address space, not memory.
  m.line_bytes = encoded_.reserved + size_t(last_line_) * sizeof(const char*) +
                 index_blocks_.capacity() * sizeof(index_block) + newest_.capacity() * sizeof(text_chunk) +
                 colour_pairs_.capacity() * sizeof(colour_pairs_[0]) +
                 colour_numbers_.size() * (sizeof(std::pair<uint64_t, uint32_t>) + 2 * sizeof(void*));
  return m;
}

// ---------------------------------------------------------------- building lines

void text_store::set_entry(int n, const char* encoded) {
  while (size_t(n) >= index_blocks_.size() * line_index_step) index_blocks_.push_back(new_index_block());
  index_blocks_[size_t(n) >> 16][n & 0xFFFF] = encoded;
}

uint32_t text_store::colour_index(rgb fg, rgb bg, uint8_t decoration) {
  const uint64_t key = uint64_t(decoration) << 48 | uint64_t(fg.value) << 24 | bg.value;
  // Neighbouring pieces mostly share a few colours: a small direct-mapped
  // cache answers before the table is asked.
  recent_colour& slot = recent_colours_[(key * 0x9E3779B97F4A7C15u) >> 56];
  if (slot.number != 0 && slot.key == key) return slot.number;
  uint32_t number = 0;
  const auto found = colour_numbers_.find(key);
  if (found != colour_numbers_.end()) {
    number = found->second;
  } else if (colour_pairs_.size() < numbered_pairs) {
    colour_pairs_.push_back({fg, bg, decoration});
    number = uint32_t(colour_pairs_.size());
    colour_numbers_.emplace(key, number);
  }
  if (number != 0) slot = {key, number};
  return number;
}

// Encodes the first `count` pieces of the newest line as a finished line and
// opens the next line with the rest.
void text_store::finish_line(size_t count, bool hard_break, int width) {
  char* const start = encoded_.reserve(20 + sizeof(char*) + count * most_per_piece);
  char* p = put_varint(start, uint64_t(count) << 1 | (hard_break ? 1 : 0));
  p = put_varint(p, uint64_t(std::max(width, 0)));
  if (count > 0) {
    const char* const first = newest_[0].text;
    std::memcpy(p, &first, sizeof first);
    p += sizeof first;
  }
  const char* end = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const text_chunk& c = newest_[i];
    if (i > 0) {
      const int64_t d = c.text - end;
      p = put_varint(p, d >= 0 ? uint64_t(d) << 1 : (uint64_t(-(d + 1)) << 1) | 1);
    }
    p = put_varint(p, uint64_t(c.length));
    p = put_varint(p, uint64_t(std::max(c.width, 0)));
    const uint32_t number = colour_index(c.foreground, c.background, c.decoration);
    p = put_varint(p, number);
    if (number == 0) {
      p = put_rgb(put_rgb(p, c.foreground), c.background);
      *p++ = char(c.decoration);
    }
    end = c.text + c.length;
    newest_bytes_ -= c.length;
  }
  encoded_.commit(size_t(p - start));
  set_entry(last_line_, start);
  pieces_ += count;
  newest_.erase(newest_.begin(), newest_.begin() + std::ptrdiff_t(count));
  ++last_line_;
  if (!top_anchored && !held) view_line = last_line_;
}

// Puts a piece of one display line at the end of the newest line, either as
// a piece of its own or, when it has the same colours and its bytes directly
// follow the line's last piece, by lengthening that piece: it draws exactly
// the same either way and saves a piece. Pieces that a wrap had cut apart
// join up again this way on a re-wrap.
void text_store::add_piece(const char* text, int length, int width, rgb fg, rgb bg, uint8_t decoration) {
  if (!newest_.empty() && newest_.back().text + newest_.back().length == text && newest_.back().foreground == fg &&
      newest_.back().background == bg && newest_.back().decoration == decoration &&
      newest_.back().length + length <= merge_limit) {
    newest_.back().length += length;
    newest_.back().width += width;
  } else {
    newest_.push_back({text, length, width, fg, bg, decoration});
  }
  last_line_width_ += width;
  newest_bytes_ += length;
  if (wrap_enabled_)
    while (last_line_width_ >= panel_width_ && wrap_last_line()) {
    }
  if (line_limit_ > 0)
    while (newest_bytes_ > line_byte_limit) cut_long_line();
}

// Ends the newest line as if wrapped after its first line_byte_limit bytes.
void text_store::cut_long_line() {
  int bytes = 0, width = 0;
  size_t k = 0;
  while (bytes + newest_[k].length <= line_byte_limit) {
    bytes += newest_[k].length;
    width += newest_[k].width;
    ++k;
  }
  int offset = line_byte_limit - bytes;
  // Never inside a character.
  while (offset > 0 && (static_cast<unsigned char>(newest_[k].text[offset]) & 0xC0) == 0x80) --offset;
  if (offset > 0) {
    const int head_width = text_width(newest_[k].text, offset);
    split_newest_piece(k, offset, head_width);
    width += head_width;
    ++k;
  }
  const int rest_width = last_line_width_ - width;
  finish_line(k, false, width);
  last_line_width_ = rest_width;
}

void text_store::end_line() {
  finish_line(newest_.size(), true, last_line_width_);
  last_line_width_ = 0;
}

// Breaks the newest line where it first reaches the panel width: after the
// last space or tab before that point (the blank stays on the upper line),
// else before the character that does not fit. A line whose first character
// is already too wide is left alone. Returns whether it broke the line.
bool text_store::wrap_last_line() {
  // The piece that reaches the width, and the pixels before it. Pieces that
  // fit whole are passed by their width alone; the blank is looked for
  // afterwards, backwards from where the line breaks.
  int start = 0;
  bool first_char = true;
  for (size_t k = 0; k < newest_.size(); ++k) {
    text_chunk& c = newest_[k];
    if (start + c.width < panel_width_ || c.length == 0) {
      start += c.width;
      if (c.length) first_char = false;
      continue;
    }
    // Find the character that reaches the width, four characters a step
    // while four more still fit (their widths are looked up side by side
    // instead of one after the other).
    const auto* const bytes = reinterpret_cast<const unsigned char*>(c.text);
    int sum = start;
    int i = 0;
    int w;
    int wn = 1;  // bytes of the character at i
    if (has_high_byte(c.text, c.length)) {
      // Characters of several bytes: one character a step, the cut only
      // ever before a character.
      uint32_t cp;
      int n = decode_utf8(c.text, size_t(c.length), cp);
      w = code_point_width(cp);
      while (sum + w < panel_width_ && i + n < c.length) {
        sum += w;
        i += n;
        n = decode_utf8(c.text + i, size_t(c.length - i), cp);
        w = code_point_width(cp);
      }
      wn = n;
    } else {
      while (i + 4 < c.length) {
        const int four = widths_[bytes[i]] + widths_[bytes[i + 1]] + widths_[bytes[i + 2]] + widths_[bytes[i + 3]];
        if (sum + four >= panel_width_) break;
        sum += four;
        i += 4;
      }
      w = widths_[bytes[i]];
      while (sum + w < panel_width_ && i + 1 < c.length) {
        sum += w;
        w = widths_[bytes[++i]];
      }
    }
    if (sum + w < panel_width_) {
      // Measured character by character the piece fits after all (it was
      // measured with other widths): it takes the width it has now.
      last_line_width_ += sum + w - start - c.width;
      c.width = sum + w - start;
      start = sum + w;
      first_char = false;
      continue;
    }
    if (first_char && i == 0) return false;

    // Cut piece `at` at byte `offset`; `upper` is the upper line's width.
    // Stored text has no tabs left, so a blank is a space: the last one up
    // to and including the character that reaches the width, in this piece
    // or an earlier one.
    size_t at = k;
    int offset = i, upper = sum, cut_start = start;
    if (const void* blank = memrchr(c.text, ' ', size_t(i) + 1)) {
      const int b = int(static_cast<const char*>(blank) - c.text);
      offset = b + 1;
      upper = sum + w - text_width(c.text + offset, i + wn - offset);
    } else {
      int piece_start = start;
      for (size_t j = k; j-- > 0;) {
        const text_chunk& e = newest_[j];
        piece_start -= e.width;
        if (const void* found = memrchr(e.text, ' ', size_t(e.length))) {
          const int b = int(static_cast<const char*>(found) - e.text);
          at = j;
          cut_start = piece_start;
          offset = b + 1;
          upper = piece_start + e.width - text_width(e.text + offset, e.length - offset);
          break;
        }
      }
    }
    size_t upper_pieces = at;  // offset 0: before a piece, which is not the line's first
    if (offset == newest_[at].length) {
      upper_pieces = at + 1;
    } else if (offset > 0) {
      split_newest_piece(at, offset, upper - cut_start);
      upper_pieces = at + 1;
    }
    const int rest_width = last_line_width_ - upper;
    finish_line(upper_pieces, false, upper);
    last_line_width_ = rest_width;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- operations

void text_store::append_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  append(text, nullptr);
  keep_within_limit();
}

void text_store::append_text(std::string_view text, const std::shared_ptr<const void>& keeper) {
  std::lock_guard lock(mutex_);
  append(text, &keeper);
  keep_within_limit();
}

namespace {
// Whether any byte is above 0x7F or a tab: text that must be cleaned before
// it is stored.
bool needs_cleaning(const unsigned char* p, const unsigned char* end) {
  for (; end - p >= 8; p += 8)
    if (has_high_or_tab(load8(p))) return true;
  for (; p < end; ++p)
    if (classes[*p] == high || classes[*p] == tab) return true;
  return false;
}
}  // namespace

void text_store::append(std::string_view text, const std::shared_ptr<const void>* keeper) {
  if (at_start_) {
    while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    at_start_ = false;
  }
  if (text.empty()) return;
  const rgb fg = text_colour_, bg = (decoration_ & text_decoration::painted) ? painted_background_ : background_;
  const uint8_t decoration = decoration_;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();

  if (keeper && *keeper && !needs_cleaning(p, end)) {
    // Nothing to clean: the pieces point into the caller's bytes. Line
    // feeds take a place in the 7999 but are not stored.
    if (keepers_.empty() || keepers_.back() != *keeper) keepers_.push_back(*keeper);
    const unsigned char* const stop = p + std::min<std::ptrdiff_t>(end - p, max_append);
    while (p < stop) {
      const auto* line_feed = static_cast<const unsigned char*>(std::memchr(p, '\n', size_t(stop - p)));
      const unsigned char* const segment_end = line_feed ? line_feed : stop;
      if (segment_end > p) {
        const auto* text = reinterpret_cast<const char*>(p);
        const int n = int(segment_end - p);
        add_piece(text, n, text_width(text, n), fg, bg, decoration);
        const void* carriage_return = memrchr(p, '\r', size_t(n));
        column_ = carriage_return ? int(segment_end - static_cast<const unsigned char*>(carriage_return)) - 1
                                  : column_ + n;
      }
      if (!line_feed) {
        p = stop;
        break;
      }
      end_line();
      column_ = 0;
      p = line_feed + 1;
    }
    // Bytes past the cut are not kept, but the column still counts them.
    for (; p < end; ++p) column_ = (*p == '\r' || *p == '\n') ? 0 : column_ + 1;
    return;
  }

  // Clean straight into the arena. Line feeds take a place in the 7999 but
  // are not stored: each one ends the segment before it, and the segments of
  // one append follow each other in the arena.
  const size_t room = std::min(size_t(max_append), text.size() * 8);  // a tab takes at most 8, U+FFFD 3
  char* const out = arena_.reserve(room);
  int kept = 0;     // bytes of the cleaned text, line feeds included
  int written = 0;  // bytes stored in the arena
  int segment = 0;  // where the current segment began in `out`
  int width = 0;    // of the current segment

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
    p = next_special(p, end);
    if (p != run) {
      column_ += int(p - run);
      const int n = std::min(int(p - run), max_append - kept);
      std::memcpy(out + written, run, size_t(n));
      width += text_width(out + written, n);
      written += n;
      kept += n;
      if (p == end) break;
    }
    const unsigned char c = *p++;
    switch (classes[c]) {
      case plain:
        break;
      case high: {
        // A character kept whole or not at all; bytes that form none show
        // as U+FFFD.
        const char* const at = reinterpret_cast<const char*>(p - 1);
        uint32_t cp;
        const int n = decode_utf8(at, size_t(end - (p - 1)), cp);
        char replacement[4];
        const char* bytes = at;
        int length = n;
        if (cp == 0xFFFD && n == 1) {
          length = encode_utf8(cp, replacement);
          bytes = replacement;
        }
        p += n - 1;
        column_ += code_point_columns(cp);
        if (kept + length <= max_append) {
          std::memcpy(out + written, bytes, size_t(length));
          written += length;
          kept += length;
          width += code_point_width(cp);
        } else {
          kept = max_append;  // nothing after a character cut off is kept either
        }
        break;
      }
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
        if (written > segment) add_piece(out + segment, written - segment, width, fg, bg, decoration);
        end_line();
        segment = written;
        width = 0;
        break;
    }
  }
  if (written > segment) add_piece(out + segment, written - segment, width, fg, bg, decoration);
  arena_.commit(size_t(written));
}

void text_store::rebuild_lines() {
  // The selection is part of what the lock guards: a copy to the clipboard
  // reads it together with the lines.
  std::lock_guard lock(mutex_);
  clear_selection();
  repaint_requested = true;
  ++generation_;

  const bool remeasure = widths_changed_;
  widths_changed_ = false;
  if (!remeasure && finished_lines_fit()) {
    // Nothing before the newest line changes: only it is laid out again.
    std::vector<text_chunk> newest;
    newest.swap(newest_);
    newest_bytes_ = 0;
    last_line_width_ = 0;
    view_line = 0;
    for (const text_chunk& c : newest) add_piece(c.text, c.length, c.width, c.foreground, c.background, c.decoration);
    if (!top_anchored && !held) view_line = last_line_;
    return;
  }

  // Every byte is still in the lines, in order: a hard break stands for the
  // line feed it replaced, a soft break for nothing. Lay the pieces down
  // again at the current width (and measured with the current widths).
  std::vector<index_block> old_index;
  old_index.swap(index_blocks_);
  index_blocks_.push_back(new_index_block());
  byte_blocks old_encoded = encoded_;
  encoded_ = byte_blocks{};
  std::vector<text_chunk> old_newest;
  old_newest.swap(newest_);
  newest_bytes_ = 0;
  const int old_last = last_line_;
  const int old_screen_start = screen_start_;
  last_line_ = 0;
  last_line_width_ = 0;
  view_line = 0;
  pieces_ = 0;
  screen_start_ = 0;

  text_line l;
  bool line_start = true;  // the old line begins a line a line feed ended
  for (int i = 0; i <= old_last; ++i) {
    // The line that began the screen begins it again, at its new number.
    if (i == old_screen_start) screen_start_ = last_line_;
    if (i < old_last) {
      const char* const record = old_index[size_t(i) >> 16][i & 0xFFFF];
      // A whole line from line feed to line feed that still fits keeps its
      // encoding: nothing in it can change.
      if (line_start && !remeasure && copy_if_unchanged(record)) continue;
      decode(record, l);
      line_start = l.hard_break;
    } else {
      l.chunks.swap(old_newest);
      l.hard_break = false;
    }
    for (const text_chunk& c : l.chunks)
      add_piece(c.text, c.length, remeasure ? text_width(c.text, c.length) : c.width, c.foreground,
                c.background, c.decoration);
    if (l.hard_break) end_line();
  }
  old_encoded.release();
}

// Whether every finished line is a whole line that a line feed ended and
// that fits the panel as it is, so a re-wrap would give each back unchanged.
bool text_store::finished_lines_fit() const {
  const uint64_t limit = uint64_t(std::max(panel_width_, 0));
  for (int n = 0; n < last_line_; ++n) {
    const char* p = entry(n);
    if (!(get_varint(p) & 1)) return false;
    if (wrap_enabled_ && get_varint(p) >= limit) return false;
  }
  return true;
}

// Takes over an old line's encoding as the next finished line when it is a
// whole line that a line feed ended and that fits the panel as it is.
bool text_store::copy_if_unchanged(const char* record) {
  const char* p = record;
  const uint64_t header = get_varint(p);
  const uint64_t width = get_varint(p);
  if (!(header & 1) || (wrap_enabled_ && width >= uint64_t(std::max(panel_width_, 0)))) return false;
  const uint64_t count = header >> 1;
  if (count > 0) {
    p += sizeof(char*);
    for (uint64_t i = 0; i < count; ++i) {
      if (i > 0) get_varint(p);
      get_varint(p);
      get_varint(p);
      if (get_varint(p) == 0) p += 7;
    }
  }
  const size_t size = size_t(p - record);
  char* const copy = encoded_.reserve(size);
  std::memcpy(copy, record, size);
  encoded_.commit(size);
  set_entry(last_line_, copy);
  pieces_ += count;
  ++last_line_;
  if (!top_anchored && !held) view_line = last_line_;
  return true;
}

void text_store::release_lines() {
  encoded_.release();
  newest_.clear();
  newest_.shrink_to_fit();
  newest_bytes_ = 0;
  pieces_ = 0;
  colour_pairs_.clear();
  colour_numbers_.clear();
  recent_colours_.fill({});
  keepers_.clear();
}

void text_store::clear_store() {
  // The selection is part of what the lock guards: a copy to the clipboard
  // reads it together with the lines.
  std::lock_guard lock(mutex_);
  clear_selection();
  repaint_requested = true;
  ++generation_;
  release_lines();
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

// ---------------------------------------------------------------- the limit

void text_store::set_line_limit(int lines) {
  std::lock_guard lock(mutex_);
  line_limit_ = std::max(lines, 0);
  if (line_limit_ > 0 && last_line_ + 1 > line_limit_) drop_oldest_lines(last_line_ + 1 - line_limit_);
}

void text_store::keep_within_limit() {
  if (line_limit_ <= 0) return;
  const int lines = last_line_ + 1;
  if (lines - line_limit_ > std::max(line_limit_ / 2, 1)) drop_oldest_lines(lines - line_limit_);
}

// Takes a finished line over as the next one with its text copied into the
// arena, when its pieces lie close together (they mostly follow each other,
// or a render list's record headers part them): the bytes from its first
// piece to its last are copied as they are and the encoding with them, only
// its text address changed. False for a line whose pieces lie apart.
bool text_store::move_line(const char* record) {
  const char* p = record;
  const uint64_t count = get_varint(p) >> 1;
  get_varint(p);
  const char* first = nullptr;
  const char* const address = p;
  const char *low = nullptr, *high = nullptr;
  size_t length = 0;
  if (count > 0) {
    std::memcpy(&first, p, sizeof first);
    p += sizeof first;
    const char* text = first;
    low = high = first;
    for (uint64_t i = 0; i < count; ++i) {
      if (i > 0) {
        const uint64_t z = get_varint(p);
        text += (z & 1) ? -int64_t(z >> 1) - 1 : int64_t(z >> 1);
      }
      const auto n = size_t(get_varint(p));
      get_varint(p);
      if (get_varint(p) == 0) p += 7;
      low = std::min(low, text);
      high = std::max(high, text + n);
      length += n;
      text += n;
    }
    if (size_t(high - low) > length + 3 * count + 16) return false;
  }
  const size_t size = size_t(p - record);
  char* const copy = encoded_.reserve(size);
  std::memcpy(copy, record, size);
  if (count > 0) {
    const auto span = size_t(high - low);
    char* const moved = arena_.reserve(span);
    std::memcpy(moved, low, span);
    arena_.commit(span);
    const char* const new_first = moved + (first - low);
    std::memcpy(copy + (address - record), &new_first, sizeof new_first);
  }
  encoded_.commit(size);
  set_entry(last_line_, copy);
  pieces_ += count;
  ++last_line_;
  return true;
}

// Lays the newest lines down again without the first `count`, their text
// copied into a fresh arena, so the old arena and every text the store was
// holding for its owner can go. Each line keeps its pieces and its break.
void text_store::drop_oldest_lines(int count) {
  std::vector<index_block> old_index;
  old_index.swap(index_blocks_);
  index_blocks_.push_back(new_index_block());
  byte_blocks old_encoded = encoded_;
  encoded_ = byte_blocks{};
  byte_blocks old_arena = arena_;
  arena_ = byte_blocks{};
  std::vector<std::shared_ptr<const void>> old_keepers;
  old_keepers.swap(keepers_);
  std::vector<text_chunk> old_newest;
  old_newest.swap(newest_);
  const int old_last = last_line_;
  const int old_view = view_line;
  last_line_ = 0;
  pieces_ = 0;
  newest_bytes_ = 0;

  auto keep = [this](const text_chunk& c) {
    char* const at = arena_.reserve(size_t(c.length));
    std::memcpy(at, c.text, size_t(c.length));
    arena_.commit(size_t(c.length));
    text_chunk copy = c;
    copy.text = at;
    newest_.push_back(copy);
    newest_bytes_ += c.length;
    return c.width;
  };
  text_line l;
  for (int i = count; i < old_last; ++i) {
    const char* const record = old_index[size_t(i) >> 16][i & 0xFFFF];
    if (move_line(record)) continue;
    decode(record, l);
    int width = 0;
    for (const text_chunk& c : l.chunks) width += keep(c);
    finish_line(newest_.size(), l.hard_break, width);
  }
  for (const text_chunk& c : old_newest) keep(c);
  old_encoded.release();
  old_arena.release();

  dropped_lines_ += count;
  view_line = top_anchored || held ? std::max(old_view - count, 0) : last_line_;
  screen_start_ = std::max(screen_start_ - count, 0);
  text_selection& s = selection;
  if (s.active || s.selecting) {
    if (s.end_line - count < 0 && s.cursor_line - count < 0 && s.anchor_line - count < 0) {
      clear_selection();
    } else {
      // What is left of the selection starts at the oldest line kept.
      for (auto [line, column] : {std::pair{&s.start_line, &s.start_column}, std::pair{&s.end_line, &s.end_column},
                                  std::pair{&s.anchor_line, &s.anchor_column},
                                  std::pair{&s.cursor_line, &s.cursor_column}}) {
        *line -= count;
        if (*line < 0) *line = *column = 0;
      }
    }
    repaint_requested = true;
  }
}

void text_store::split_newest_piece(size_t k, int offset, int head_width) {
  text_chunk rest = newest_[k];
  rest.text += offset;
  rest.length -= offset;
  rest.width -= head_width;
  newest_[k].length = offset;
  newest_[k].width = head_width;
  newest_.insert(newest_.begin() + std::ptrdiff_t(k) + 1, rest);
}

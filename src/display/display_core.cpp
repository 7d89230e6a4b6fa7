#include "display/display_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "display/text_store.h"
#include "text/charset.h"

namespace {

// Italic, underline and a chosen background as the store keeps them.
uint8_t decoration_of(int flags, bool painted) {
  return uint8_t(((flags & attr::italic) ? text_decoration::italic : 0) |
                 ((flags & attr::underline) ? text_decoration::underline : 0) |
                 (painted ? text_decoration::painted : 0));
}

// The colours and decoration of text appended to the store from now on. A
// background the text chose is drawn behind that text alone; any other
// becomes the panel's fill, as it always has.
void set_store_colours(text_store& store, rgb foreground, rgb background, bool painted, int flags) {
  if (painted)
    store.set_painted_colours(foreground, background);
  else
    store.set_colours(foreground, background);
  store.set_decoration(decoration_of(flags, painted));
}

// Text is handed on in pieces of at most this many bytes, and at every line
// feed, so the store sees the same appends however the stream was cut.
constexpr int piece_capacity = text_stream::piece_capacity;

// Render-list blocks start small, since most popup and channel displays
// hold little, and double up to the size of a huge page. From there on every
// block is one or more whole huge pages: a long session's scrollback then
// costs one page fault per 2 MiB instead of one per 4 KiB.
constexpr size_t first_block_size = 4096;
constexpr size_t huge_page = size_t(2) << 20;


// Blocks of huge-page size are mapped directly, aligned so that the kernel
// can back them with huge pages; smaller ones come from malloc.
char* allocate_block(size_t size) {
  void* p = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size >= huge_page) {
    void* area = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED) {
      const auto start = reinterpret_cast<uintptr_t>(area);
      const uintptr_t aligned = (start + huge_page - 1) & ~(uintptr_t(huge_page) - 1);
      if (aligned > start) munmap(area, aligned - start);
      munmap(reinterpret_cast<void*>(aligned + size), start + huge_page - aligned);
      p = reinterpret_cast<void*>(aligned);
      madvise(p, size, MADV_HUGEPAGE);
    }
  } else
#endif
  {
    p = std::malloc(size);
  }
  if (!p) {
    std::fprintf(stderr, "Error allocating %zu bytes for the render list.\n", size);
    std::exit(1);
  }
  return static_cast<char*>(p);
}

void free_block(char* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size >= huge_page) {
    munmap(data, size);
    return;
  }
#endif
  std::free(data);
}

// Capacity for a block that must hold `need` bytes (one record at most, far
// below a huge page), after one of `previous`.
size_t block_size(size_t previous, size_t need) {
  size_t next = previous == 0 ? first_block_size : std::min(huge_page, previous * 2);
  while (next < need) next *= 2;
  return next;
}

}  // namespace

display_core::display_core(text_store& store) : store_(store) { reset_attributes(); }

display_core::~display_core() { free_blocks(); }

// ---- output

// In pieces of at most piece_capacity bytes, each run in its style. A line
// holds at most one line feed, at its end, where a piece ends anyway.
void display_core::show_line(const styled_line& line, size_t from) {
  const std::string_view text = line.text();
  for (const styled_run& run : line.runs()) {
    if (run.end <= from) continue;
    apply_style(run.style);
    for (size_t at = std::max(run.begin, from); at < run.end;) {
      // A character is never cut in two between pieces.
      const size_t n = utf8_cut(text.substr(at, run.end - at), size_t(piece_capacity));
      emit(text.substr(at, n));
      at += n;
    }
  }
}

void display_core::show_text(std::string_view piece, text_style style) {
  apply_style(style);
  emit(piece);
}

void display_core::apply_style(text_style style) {
  style_ = style;
  resolve_attributes();
}

// Even an empty piece goes to the store: it is the first append after a
// clear and so ends the dropping of leading line feeds.
void display_core::bytes_arrived() { emit({}); }

void display_core::emit(std::string_view piece) { send_to_store(piece, record_text(piece)); }

namespace {
// Whether every byte is below 0x80.
bool ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Client text as UTF-8: valid sequences stay, other bytes above 0x7F are
// Windows-1252 (the five it leaves undefined become U+FFFD).
std::string client_utf8(std::string_view text) {
  static constexpr uint16_t cp1252[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
  };
  std::string out;
  out.reserve(text.size() + 8);
  utf8_decoder decoder;
  // The automatic reading hands an invalid byte back as its Latin-1 form,
  // U+0080..U+00FF; those of 0x80..0x9F are remapped to Windows-1252.
  auto put = [&](const char* utf8, int n) {
    const auto lead = static_cast<unsigned char>(utf8[0]);
    if (n == 2 && lead == 0xC2 && static_cast<unsigned char>(utf8[1]) < 0xA0) {
      char buffer[4];
      out.append(buffer, size_t(encode_utf8(cp1252[static_cast<unsigned char>(utf8[1]) - 0x80], buffer)));
      return;
    }
    out.append(utf8, size_t(n));
  };
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      decoder.byte(c, text_charset::automatic, put);
    } else {
      decoder.interrupt(text_charset::automatic, put);
      out += ch;
    }
  }
  decoder.interrupt(text_charset::automatic, put);
  return out;
}
}  // namespace

void display_core::display_text(std::string_view text) {
  if (text.data() == nullptr) return;
  if (ascii(text)) {
    send_to_store(text, record_text(text));
    return;
  }
  const std::string converted = client_utf8(text);
  send_to_store(converted, record_text(converted));
}

// The store points at the render list's copy when there is one in one
// piece, so the text is held once.
void display_core::send_to_store(std::string_view text, std::string_view recorded) {
  if (frozen) return;
  if (recorded.empty())
    store_.append_text(text);
  else
    store_.append_text(recorded, blocks_.back().owner);
}

void display_core::terminal_reset() {
  // A terminal reset: plain white on a clear screen.
  reset_attributes();
  // Two screens of empty lines after every reset would let a flood of resets
  // take unbounded memory. Instead the text so far ends its line and the view
  // starts a fresh screen below it. Only a history shorter than two screens
  // is padded with empty lines, once, so that the old text can still be
  // scrolled back to; after that a reset costs at most one line feed.
  if (!at_line_start_) emit("\n");
  if (frozen) return;
  const int history = 2 * store_.visible_lines() + 1;
  for (int n = 0; n <= history && store_.last_line() < history; ++n) emit("\n");
  store_.mark_screen_start();
}

void display_core::set_attribute_codes(int first, int second) {
  apply_style(apply_colour_code(apply_colour_code(style_, uint32_t(first)), uint32_t(second)));
}

void display_core::reset_attributes() {
  style_ = reset_style;
  invalidate_attributes();
  resolve_attributes();
}

void display_core::invalidate_attributes() { applied_valid_ = false; }

void display_core::resolve_attributes() {
  if (applied_valid_ && style_ == applied_) return;
  set_current_attributes(resolve_style(style_, palette(palette_)), style_);
  applied_ = style_;
  applied_valid_ = true;
}

// ---- render list

void display_core::set_current_attributes(const style_colours& colours, text_style style) {
  current_ = {colours.foreground, colours.background, colours.painted, style};
  if (pending_length_ == 0) pending_ = current_;
  if (!frozen) {
    set_store_colours(store_, colours.foreground, colours.background, colours.painted, style.flags);
  }
}

std::string_view display_core::record_text(std::string_view text) {
  if (text.empty()) return {};
  at_line_start_ = text.back() == '\n';
  // The code alone does not split a run: default and white look the same.
  if (current_.style.flags != pending_.style.flags || current_.colour != pending_.colour ||
      current_.background != pending_.background || current_.painted != pending_.painted)
    commit_run();
  const size_t size = text.size();
  const char* landed = nullptr;
  bool whole = true;
  while (!text.empty()) {
    if (pending_length_ == longest_record) {
      seal_record();
      pending_continues_ = true;
    }
    const size_t take = std::min(text.size(), longest_record - pending_length_);
    if (blocks_.empty() || blocks_.back().used + record_header + pending_length_ + take > blocks_.back().capacity) {
      // Recorded bytes never move: what is pending stays where it is as a
      // record of its own, and the run carries on in a fresh block.
      if (pending_length_ > 0) {
        seal_record();
        pending_continues_ = true;
      }
      new_block(record_header + take);
    }
    text_block& b = blocks_.back();
    char* at = b.data + b.used + record_header + pending_length_;
    std::memcpy(at, text.data(), take);
    if (!landed)
      landed = at;
    else
      whole = false;
    pending_length_ += take;
    text.remove_prefix(take);
  }
  return whole ? std::string_view(landed, size) : std::string_view();
}

void display_core::new_block(size_t need) {
  size_t capacity = block_size(blocks_.empty() ? 0 : blocks_.back().capacity, need);
  // Under a small limit the blocks stay small too, or one block would hold
  // far more than the limit.
  if (const int limit = store_.line_limit(); limit > 0)
    capacity = std::min(capacity, std::max({first_block_size, need, size_t(limit) * text_store::line_byte_limit / 4}));
  char* data = allocate_block(capacity);
  // The store may hold a block past the list's clear: it goes with its last holder.
  std::shared_ptr<char> owner(data, [capacity](char* d) { free_block(d, capacity); });
  blocks_.push_back({std::move(owner), data, 0, capacity});
  drop_old_blocks();
}

// Under a scrollback limit the list keeps no more history than the store
// can show: the oldest blocks go while the ones after them hold the limit's
// worth of text (a display line holds at most line_byte_limit bytes, so a
// rebuild from what is left still fills the limit). The store keeps its own
// copy of what it still shows.
void display_core::drop_old_blocks() {
  const int limit = store_.line_limit();
  if (limit <= 0) return;
  const size_t keep = size_t(limit) * size_t(text_store::line_byte_limit);
  size_t later = 0;
  for (size_t i = 1; i < blocks_.size(); ++i) later += blocks_[i].used;
  size_t drop = 0;
  while (drop + 1 < blocks_.size() && later >= keep) {
    const text_block& b = blocks_[drop];
    for (size_t at = 0; at < b.used;) {
      const unsigned word = unsigned(static_cast<uint8_t>(b.data[at + 2])) | unsigned(static_cast<uint8_t>(b.data[at + 3])) << 8;
      // The first record of a block counts as a run's start: it was one,
      // or it became one when the block before it went.
      if (!(word & continued_bit) || at == 0) --run_count_;
      at += record_header + (word & longest_record);
    }
    ++drop;
    later -= blocks_[drop].used;
  }
  if (drop == 0) return;
  blocks_.erase(blocks_.begin(), blocks_.begin() + std::ptrdiff_t(drop));
  const text_block& first = blocks_.front();
  if (first.used > 0 && (static_cast<uint8_t>(first.data[3]) << 8 & continued_bit)) ++run_count_;
}

// Writes the pending record's header; the run it belongs to is counted with
// its first record.
void display_core::seal_record() {
  text_block& b = blocks_.back();
  char* header = b.data + b.used;
  const unsigned word = unsigned(pending_length_) | (pending_continues_ ? continued_bit : 0);
  const uint16_t index = attribute_index(pending_);
  header[0] = char(index & 0xFF);
  header[1] = char(index >> 8);
  header[2] = char(word & 0xFF);
  header[3] = char(word >> 8);
  b.used += record_header + pending_length_;
  if (!pending_continues_) ++run_count_;
  pending_length_ = 0;
}

void display_core::commit_run() {
  if (pending_length_ > 0) seal_record();
  pending_continues_ = false;
  pending_ = current_;
}

// Runs mostly repeat the attributes of a run shortly before; the last one
// is tried first.
uint16_t display_core::attribute_index(const run_attributes& a) {
  if (last_attribute_ < attributes_.size() && attributes_[last_attribute_] == a) return last_attribute_;
  const auto found = attribute_numbers_.find(a);
  if (found != attribute_numbers_.end()) return last_attribute_ = found->second;
  if (attributes_.size() >= most_attributes) return uint16_t(most_attributes - 1);
  attributes_.push_back(a);
  last_attribute_ = uint16_t(attributes_.size() - 1);
  attribute_numbers_.emplace(a, last_attribute_);
  return last_attribute_;
}

void display_core::free_blocks() { blocks_.clear(); }

void display_core::clear_render_list() {
  commit_run();
  free_blocks();
  blocks_.shrink_to_fit();
  attributes_.clear();
  attribute_numbers_.clear();
  last_attribute_ = 0;
  run_count_ = 0;
  at_line_start_ = true;
  // The pending code is left as it was; the next resolve sets all of them.
  pending_.style.flags = current_.style.flags = attr::normal;
  current_.style = {attr::normal, code_default};
  pending_.colour = current_.colour = colours::black;
  pending_.background = current_.background = colours::black;
  pending_.painted = current_.painted = false;
}

size_t display_core::render_list_bytes() const {
  size_t total = blocks_.capacity() * sizeof(text_block) + attributes_.capacity() * sizeof(run_attributes);
  for (const text_block& b : blocks_) total += b.capacity;
  return total;
}

void display_core::rebuild_store() {
  commit_run();
  store_.clear_store();
  for_each_run_kept([this](const render_run& run, const std::shared_ptr<char>* owner) {
    set_store_colours(store_, run.colour, run.background, run.painted, run.flags);
    // In the pieces the parser hands over, ending at every line feed and
    // never longer than a piece: a run is often far longer than the store
    // keeps of one append.
    std::string_view rest = run.text;
    while (!rest.empty()) {
      size_t n = utf8_cut(rest, size_t(piece_capacity));
      const size_t line_feed = rest.substr(0, n).find('\n');
      if (line_feed != std::string_view::npos) n = line_feed + 1;
      if (owner)
        store_.append_text(rest.substr(0, n), *owner);
      else
        store_.append_text(rest.substr(0, n));
      rest.remove_prefix(n);
    }
  });
  // Text appended from now on must show in the attributes the render list
  // will record it with, which may have changed while frozen after the
  // last run.
  set_store_colours(store_, current_.colour, current_.background, current_.painted, current_.style.flags);
}

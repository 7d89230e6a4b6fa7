#include "display/display_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "display/text_store.h"

namespace {

// What the text state does with each byte value.
enum byte_class : uint8_t { keep, dot, drop, escape, line_feed };

constexpr std::array<uint8_t, 256> byte_classes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c == 0x1B) t[c] = escape;
    else if (c == '\n') t[c] = line_feed;
    else if (c == '\t' || (c >= 0x1C && c <= 0x7E)) t[c] = keep;
    else if (c >= 0x80) t[c] = dot;
    else t[c] = drop;  // other controls, carriage return and bell among them
  }
  return t;
}();

// Whether eight bytes are all in 0x20..0x7E, the common case of a text byte
// kept as it is; tests for "some byte below" and "some byte above" a bound.
constexpr bool all_printable(uint64_t v) {
  constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  const uint64_t below_blank = (v - ones * 0x20) & ~v & highs;
  const uint64_t above_tilde = ((v + ones * (0x7F - 0x7E)) | v) & highs;
  return (below_blank | above_tilde) == 0;
}

// Text is handed on in pieces of at most this many bytes, and at every line
// feed, so the store sees the same appends however the stream was cut.
constexpr int piece_capacity = 256;

// Render-list blocks start small, since most popup and channel displays
// hold little, and double up to the size of a huge page. From there on every
// block is one or more whole huge pages: a long session's scrollback then
// costs one page fault per 2 MiB instead of one per 4 KiB.
constexpr size_t first_block_size = 4096;
constexpr size_t huge_page = size_t(2) << 20;

rgb store_background(int flags) { return (flags & attr::reverse) ? colours::grey64 : colours::black; }

size_t length_bytes(size_t length) {
  size_t n = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++n;
  }
  return n;
}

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

// Capacity for a block that must hold `need` bytes, after one of `previous`.
size_t block_size(size_t previous, size_t need) {
  const size_t next = previous == 0 ? first_block_size : std::min(huge_page, previous * 2);
  if (need <= next) return next;
  // One run larger than a block: room to grow by half again, in whole
  // huge pages.
  const size_t wanted = need + need / 2;
  return (wanted + huge_page - 1) / huge_page * huge_page;
}

}  // namespace

display_core::display_core(text_store& store) : store_(store) { reset_attributes(); }

display_core::~display_core() { free_blocks(); }

// ---- parser

void display_core::parse_stream(const char* bytes, int length) {
  if (length <= 0) return;
  text_received = true;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);

  // The piece is a stretch of the input itself for as long as nothing in it
  // was replaced or dropped; only then is it copied into `buffer`.
  char buffer[piece_capacity];
  const char* piece = nullptr;
  bool copied = false;
  int size = 0;
  auto flush = [&] {
    emit(size == 0 ? std::string_view() : std::string_view(copied ? buffer : piece, size_t(size)));
    size = 0;
    copied = false;
  };
  auto copy_out = [&] {
    if (copied) return;
    if (size > 0) std::memcpy(buffer, piece, size_t(size));
    copied = true;
  };

  int i = 0;
  while (i < length) {
    if (in_escape_) {
      const unsigned char c = in[i++];
      if (!reading_parameter_) {
        if (c == '[') {
          reading_parameter_ = true;
          continue;
        }
        in_escape_ = false;
        escape_function(c);
      } else if (c >= '0' && c <= '9') {
        // Decimal digits read as hexadecimal, so "31" gives the code 0x31.
        // Unsigned, so that a long run of digits wraps instead of overflowing.
        parameter_ = parameter_ * 16 + (c - '0');
      } else {
        // Any other byte ends the sequence, ";" too: only one parameter is
        // understood and the rest of a longer sequence is shown as text.
        in_escape_ = false;
        if (c == 'm') select_graphic_rendition(parameter_);
      }
      continue;
    }

    switch (byte_classes[in[i]]) {
      case keep: {
        const int end = std::min(length, i + (piece_capacity - size));
        int j = i + 1;
        for (uint64_t v; j + 8 <= end; j += 8) {
          std::memcpy(&v, in + j, 8);
          if (!all_printable(v)) break;
        }
        while (j < end && byte_classes[in[j]] == keep) ++j;
        if (copied) std::memcpy(buffer + size, bytes + i, size_t(j - i));
        else if (size == 0) piece = bytes + i;
        size += j - i;
        i = j;
        break;
      }
      case line_feed:
        if (copied) buffer[size] = '\n';
        else if (size == 0) piece = bytes + i;
        ++size;
        ++i;
        flush();
        continue;
      case dot:
        copy_out();
        buffer[size++] = '.';
        ++i;
        break;
      case drop:
        // The bytes after a dropped one no longer follow the piece's start.
        if (size > 0) copy_out();
        ++i;
        continue;
      case escape:
        if (size > 0) flush();
        in_escape_ = true;
        reading_parameter_ = false;
        parameter_ = 0;
        ++i;
        continue;
    }
    if (size == piece_capacity) flush();
  }
  // Even an empty piece goes to the store: it is the first append after a
  // clear and so ends the dropping of leading line feeds.
  flush();
}

void display_core::emit(std::string_view piece) {
  record_text(piece);
  if (!frozen) store_.append_text(piece);
}

void display_core::display_text(std::string_view text) {
  if (text.data() == nullptr) return;
  record_text(text);
  if (!frozen) store_.append_text(text);
}

void display_core::escape_function(unsigned char byte) {
  if (byte != 'c') return;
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

void display_core::select_graphic_rendition(uint32_t parameter) {
  switch (parameter) {
    case 0:
    case 0x22:
      flags_ = attr::normal;
      code_ = code_default;
      break;
    case 1: flags_ = attr::bright; break;
    case 2: flags_ = attr::dim; break;
    case 5: flags_ = attr::blink; break;
    case 7: flags_ = attr::reverse; break;
    default:
      if (parameter >= 0x31 && parameter <= 0x37) code_ = int(parameter);
      break;
  }
  resolve_attributes();
}

void display_core::set_attribute_codes(int first, int second) {
  select_graphic_rendition(uint32_t(first));
  select_graphic_rendition(uint32_t(second));
}

void display_core::reset_attributes() {
  flags_ = attr::normal;
  code_ = code_white;
  invalidate_attributes();
  resolve_attributes();
}

void display_core::invalidate_attributes() {
  applied_flags_ = -1;
  applied_code_ = -1;
}

void display_core::resolve_attributes() {
  if (flags_ == applied_flags_ && code_ == applied_code_) return;
  set_current_attributes(palette_colour(current_palette(), code_, flags_), code_, flags_);
  applied_flags_ = flags_;
  applied_code_ = code_;
}

// ---- render list

void display_core::set_current_attributes(rgb colour, int code, int flags) {
  current_ = {colour, flags, code};
  if (pending_length_ == 0) pending_ = current_;
  if (!frozen) store_.set_colours(colour, store_background(flags));
}

void display_core::record_text(std::string_view text) {
  if (text.empty()) return;
  at_line_start_ = text.back() == '\n';
  // The code alone does not split a run: default and white look the same.
  if (current_.flags != pending_.flags || current_.colour != pending_.colour) commit_run();
  const size_t header = 1 + length_bytes(pending_length_ + text.size());
  if (header > pending_header_) widen_pending_header(header);
  reserve_pending(text.size());
  text_block& b = blocks_.back();
  std::memcpy(b.data + b.used + pending_header_ + pending_length_, text.data(), text.size());
  pending_length_ += text.size();
}

void display_core::widen_pending_header(size_t header) {
  const size_t extra = header - pending_header_;
  reserve_pending(extra);
  char* start = blocks_.back().data + blocks_.back().used;
  if (pending_length_ > 0) std::memmove(start + header, start + pending_header_, pending_length_);
  pending_header_ = header;
}

// Makes room for `extra` more bytes after the pending run in the last block.
void display_core::reserve_pending(size_t extra) {
  const size_t need = pending_header_ + pending_length_ + extra;
  if (!blocks_.empty() && blocks_.back().used + need <= blocks_.back().capacity) return;

  const size_t capacity = block_size(blocks_.empty() ? 0 : blocks_.back().capacity, need);
  char* data = allocate_block(capacity);
  if (pending_length_ > 0) {
    const text_block& old = blocks_.back();
    std::memcpy(data + pending_header_, old.data + old.used + pending_header_, pending_length_);
  }
  if (!blocks_.empty() && blocks_.back().used == 0) {
    // The block held only the pending run, which nothing refers to yet.
    free_block(blocks_.back().data, blocks_.back().capacity);
    blocks_.back() = {data, 0, capacity};
  } else {
    blocks_.push_back({data, 0, capacity});
  }
}

void display_core::commit_run() {
  if (pending_length_ == 0) return;
  text_block& b = blocks_.back();
  char* header = b.data + b.used;
  header[0] = char(attribute_index(pending_));
  // The header was widened as the text grew, so the length fills it exactly.
  size_t length = pending_length_;
  for (size_t k = 1; k < pending_header_; ++k, length >>= 7) {
    header[k] = char((length & 0x7F) | (k + 1 < pending_header_ ? 0x80 : 0));
  }
  b.used += pending_header_ + pending_length_;
  ++run_count_;
  pending_length_ = 0;
  pending_header_ = 2;
  pending_ = current_;
}

// The table stays tiny: a run's colour comes from one of four palettes by
// code and flags (or is black after a clear), so there are at most
// 4 x 8 x 5 + 8 distinct triples, well below the 256 a byte can name.
uint8_t display_core::attribute_index(const run_attributes& a) {
  uint32_t h = a.colour.value * 0x9E3779B1u ^ uint32_t(a.flags) * 0x85EBCA77u ^ uint32_t(a.code) * 0xC2B2AE3Du;
  h ^= h >> 16;
  for (size_t probe = 0; probe < attribute_slots_.size(); ++probe) {
    uint16_t& slot = attribute_slots_[(h + probe) & 255];
    if (slot == 0) {
      attributes_.push_back(a);
      slot = uint16_t(attributes_.size());
      return uint8_t(slot - 1);
    }
    if (attributes_[slot - 1] == a) return uint8_t(slot - 1);
  }
  return 0;  // unreachable, see above
}

void display_core::free_blocks() {
  for (text_block& b : blocks_) free_block(b.data, b.capacity);
  blocks_.clear();
}

void display_core::clear_render_list() {
  commit_run();
  free_blocks();
  blocks_.shrink_to_fit();
  attributes_.clear();
  attribute_slots_.fill(0);
  run_count_ = 0;
  at_line_start_ = true;
  // The pending code is left as it was; the next resolve sets all of them.
  pending_.flags = current_.flags = attr::normal;
  current_.code = code_default;
  pending_.colour = current_.colour = colours::black;
}

size_t display_core::render_list_bytes() const {
  size_t total = blocks_.capacity() * sizeof(text_block) + attributes_.capacity() * sizeof(run_attributes);
  for (const text_block& b : blocks_) total += b.capacity;
  return total;
}

void display_core::rebuild_store() {
  commit_run();
  store_.clear_store();
  for_each_run([this](const render_run& run) {
    store_.set_colours(run.colour, store_background(run.flags));
    store_.append_text(run.text);
  });
  // Text appended from now on must show in the attributes the render list
  // will record it with, which may have changed while frozen after the
  // last run.
  store_.set_colours(current_.colour, store_background(current_.flags));
}

#include "text/text_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// What the parse does with each byte value.
enum byte_class : uint8_t { keep, high, drop, escape, line_feed };

constexpr std::array<uint8_t, 256> byte_classes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c == 0x1B) t[c] = escape;
    else if (c == '\n') t[c] = line_feed;
    else if (c == '\t' || (c >= 0x1C && c <= 0x7E)) t[c] = keep;
    else if (c >= 0x80) t[c] = high;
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

}  // namespace

// ---- pipeline

text_pipeline::~text_pipeline() {
  for (text_stream* s : waiting_) s->waiting_in_ = nullptr;
}

void text_pipeline::add_observer(line_observer& observer) { observers_.push_back(&observer); }

void text_pipeline::remove_observer(line_observer& observer) { std::erase(observers_, &observer); }

void text_pipeline::pass(styled_line& line) {
  for (size_t i = 0; i < observers_.size(); ++i) observers_[i]->on_line(line);
}

void text_pipeline::end_block() {
  while (!waiting_.empty()) {
    text_stream* s = waiting_.back();
    s->line_.set_destination(s->destination_);
    for (size_t i = 0; i < observers_.size(); ++i) observers_[i]->on_prompt(s->line_);
    // A prompt is drawn now whatever an observer asked: holding it back
    // would hold back a line the display may already have begun.
    s->line_.release();
    s->flush();
  }
}

// ---- stream

text_stream::text_stream(line_sink& sink, std::string destination)
    : sink_(sink), destination_(std::move(destination)) {}

text_stream::~text_stream() { leave_pipeline(); }

void text_stream::wait_in(text_pipeline* pipeline) {
  if (waiting_in_ == pipeline) return;
  leave_pipeline();
  pipeline->waiting_.push_back(this);
  waiting_in_ = pipeline;
}

void text_stream::leave_pipeline() {
  if (!waiting_in_) return;
  std::erase(waiting_in_->waiting_, this);
  waiting_in_ = nullptr;
}

bool text_stream::feed(const char* bytes, int length, text_pipeline* pipeline) {
  if (length <= 0) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  active_charset_ = pipeline ? pipeline->charset() : charset_;
  if (line_.empty() && !(pipeline && pipeline->observed())) {
    // Nobody to see whole lines: the text is drawn as it comes.
    parse_direct(in, length, false);
    return true;
  }
  pipeline_ = pipeline;
  // A line that began going straight on ends so before lines assemble.
  const int taken = direct_mid_line_ ? parse_direct(in, length, true) : 0;
  parse(in + taken, length - taken);
  pipeline_ = nullptr;
  if (line_.size() > line_.shown() && pipeline)
    wait_in(pipeline);
  else
    flush();
  sink_.bytes_arrived();
  return true;
}

void text_stream::flush() {
  leave_pipeline();
  if (line_.size() > line_.shown()) {
    sink_.show_line(line_, line_.shown());
    line_.set_shown(line_.size());
  }
  sink_.apply_style(style_);
}

void text_stream::set_style(text_style style) {
  flush();
  style_ = style;
  sink_.apply_style(style_);
}

void text_stream::clear() {
  flush();
  line_.clear();
  direct_mid_line_ = false;
}

void text_stream::end_line() {
  line_.set_destination(destination_);
  if (pipeline_) pipeline_->pass(line_);
  const size_t shown = line_.shown();
  if (!line_.held()) {
    if (line_.size() > shown) sink_.show_line(line_, shown);
  } else if (shown > 0 && line_.whole()) {
    // The head is on screen already: its line still ends.
    sink_.show_line(line_, line_.size() - 1);
  }
  line_.clear();
}

void text_stream::start_escape() {
  escape_ = escape_state::escape;
  sequence_length_ = 0;
}

// The parse of the server's codes. Sequences are read as terminals frame
// them, so none of one shows as text: ESC [ with parameter bytes (digits,
// ";", ":" and the private "<=>?"), intermediate bytes (0x20..0x2F) and a
// final byte 0x40..0x7E; ESC with intermediates and a final byte; the
// control strings ESC ] P X ^ _ up to BEL or ESC backslash. Only ESC [ ... m
// (see colour_codes.h for its two readings) and ESC c do anything. An ESC
// inside a sequence starts a new one; any other control byte, or one above
// 0x7E, ends the sequence unfinished and is text again, as is the byte at
// which a sequence grows past its limit.
text_stream::escape_result text_stream::escape_byte(unsigned char c) {
  if (c == 0x1B && escape_ != escape_state::string) {
    start_escape();
    return escape_result::consumed;
  }
  const bool control = c < 0x20 || c >= 0x7F;
  switch (escape_) {
    case escape_state::none:
      return escape_result::text;
    case escape_state::escape:
      if (control) break;
      if (c == '[') {
        escape_ = escape_state::csi;
        several_ = not_colours_ = false;
        hex_parameter_ = 0;
        parameter_count_ = 1;
        parameters_[0] = 0;
        return escape_result::consumed;
      }
      if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
        escape_ = escape_state::string;
        return escape_result::consumed;
      }
      if (c < 0x30) {
        escape_ = escape_state::intermediate;
        return escape_result::consumed;
      }
      escape_ = escape_state::none;
      if (c != 'c') return escape_result::consumed;
      // A terminal reset: plain white.
      style_ = reset_style;
      return escape_result::terminal_reset;
    case escape_state::intermediate:
      if (control || ++sequence_length_ > sequence_limit) break;
      if (c >= 0x30) escape_ = escape_state::none;
      return escape_result::consumed;
    case escape_state::csi:
      if (control || ++sequence_length_ > sequence_limit) break;
      if (c >= '0' && c <= '9') {
        // For one parameter: decimal digits read as hexadecimal, so "31"
        // gives the code 0x31; unsigned, so that a long run of digits wraps
        // instead of overflowing. For several: decimal, held at 65535.
        hex_parameter_ = hex_parameter_ * 16 + (c - '0');
        uint16_t& p = parameters_[parameter_count_ - 1];
        p = uint16_t(std::min(65535, p * 10 + (c - '0')));
      } else if (c == ';' || c == ':') {
        several_ = true;
        if (parameter_count_ < max_parameters) parameters_[parameter_count_++] = 0;
        else not_colours_ = true;  // more numbers than a colour sequence has: ignored whole
      } else if (c < 0x40) {
        not_colours_ = true;  // private (0x3C..0x3F) or intermediate bytes
      } else {
        escape_ = escape_state::none;
        if (c == 'm' && !not_colours_)
          style_ = several_ ? apply_colour_codes(style_, parameters_, parameter_count_)
                            : apply_colour_code(style_, hex_parameter_);
      }
      return escape_result::consumed;
    case escape_state::string:
      if (c == 0x07) {
        escape_ = escape_state::none;
        return escape_result::consumed;
      }
      if (c == 0x1B) {
        escape_ = escape_state::string_escape;
        return escape_result::consumed;
      }
      if (++sequence_length_ > string_limit) break;
      return escape_result::consumed;
    case escape_state::string_escape:
      if (c == '\\') {
        escape_ = escape_state::none;
        return escape_result::consumed;
      }
      // ESC and anything else ends the string and begins a sequence.
      start_escape();
      return escape_byte(c);
  }
  escape_ = escape_state::none;
  return escape_result::text;
}

int text_stream::parse_direct(const unsigned char* in, int length, bool until_line_end) {
  const char* const bytes = reinterpret_cast<const char*>(in);
  const text_charset charset = active_charset_;
  // The piece is a stretch of the input itself for as long as nothing in it
  // was replaced or dropped; only then is it copied into `buffer`.
  char buffer[piece_capacity];
  const char* piece = nullptr;
  bool copied = false;
  int size = 0;
  auto flush = [&] {
    sink_.show_text(size == 0 ? std::string_view() : std::string_view(copied ? buffer : piece, size_t(size)), style_);
    if (size > 0) direct_mid_line_ = (copied ? buffer : piece)[size - 1] != '\n';
    size = 0;
    copied = false;
  };
  auto copy_out = [&] {
    if (copied) return;
    if (size > 0) std::memcpy(buffer, piece, size_t(size));
    copied = true;
  };
  // A decoded character, whole in one piece.
  auto put = [&](const char* utf8, int n) {
    if (size + n > piece_capacity) flush();
    copy_out();
    std::memcpy(buffer + size, utf8, size_t(n));
    size += n;
    if (size == piece_capacity) flush();
  };

  int i = 0;
  while (i < length) {
    if (in_escape()) {
      const escape_result r = escape_byte(in[i]);
      if (r != escape_result::text) {
        ++i;
        if (r == escape_result::terminal_reset) {
          sink_.apply_style(style_);
          sink_.terminal_reset();
          direct_mid_line_ = false;
        }
        continue;
      }
    }
    const unsigned char b = in[i];
    if (decoder_.pending() && byte_classes[b] != high) decoder_.interrupt(charset, put);
    if (size == piece_capacity) flush();

    switch (byte_classes[b]) {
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
        if (until_line_end) return i;
        continue;
      case high:
        if (size > 0) copy_out();
        ++i;
        decoder_.byte(b, charset, put);
        continue;
      case drop:
        // The bytes after a dropped one no longer follow the piece's start.
        if (size > 0) copy_out();
        ++i;
        continue;
      case escape:
        if (size > 0) flush();
        start_escape();
        ++i;
        continue;
    }
    if (size == piece_capacity) flush();
  }
  // Even an empty piece goes on: see bytes_arrived.
  flush();
  sink_.apply_style(style_);
  return i;
}

void text_stream::parse(const unsigned char* in, int length) {
  const char* const bytes = reinterpret_cast<const char*>(in);
  const text_charset charset = active_charset_;
  auto put = [&](const char* utf8, int n) { line_.append(std::string_view(utf8, size_t(n)), style_); };
  int i = 0;
  while (i < length) {
    if (in_escape()) {
      const escape_result r = escape_byte(in[i]);
      if (r != escape_result::text) {
        ++i;
        if (r == escape_result::terminal_reset) {
          // The line so far ends here for the observers; the display's own
          // reset starts the next line, in the reset colours, as it does
          // without observers.
          if (!line_.empty()) end_line();
          sink_.apply_style(style_);
          sink_.terminal_reset();
        }
        continue;
      }
    }
    const unsigned char b = in[i];
    if (decoder_.pending() && byte_classes[b] != high) {
      decoder_.interrupt(charset, put);
      if (line_.size() >= longest_line) end_line();
    }

    switch (byte_classes[b]) {
      case keep: {
        const int end = int(std::min<size_t>(size_t(length), size_t(i) + (longest_line - line_.size())));
        int j = i + 1;
        for (uint64_t v; j + 8 <= end; j += 8) {
          std::memcpy(&v, in + j, 8);
          if (!all_printable(v)) break;
        }
        while (j < end && byte_classes[in[j]] == keep) ++j;
        line_.append(std::string_view(bytes + i, size_t(j - i)), style_);
        i = j;
        break;
      }
      case line_feed:
        line_.append('\n', style_);
        ++i;
        end_line();
        continue;
      case high:
        decoder_.byte(b, charset, put);
        ++i;
        break;
      case drop:
        ++i;
        continue;
      case escape:
        start_escape();
        ++i;
        continue;
    }
    if (line_.size() >= longest_line) end_line();
  }
}

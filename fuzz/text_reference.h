// The parse of server text written the slow, obvious way, for the fuzzers
// to hold the real one against: the escape sequences as a plain state
// machine over one byte at a time, the colour parameters kept as a vector,
// and UTF-8 checked against the table of well-formed byte sequences (Unicode
// chapter 3, table 3-7) instead of computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"
#include "text/colour_codes.h"

namespace reference {

// ---- UTF-8

struct byte_range {
  // Inclusive bounds for the byte at one position of a sequence.
  unsigned char low, high;
};
// One row of the table: the sequence it describes is exactly bytes.size() long, and each byte must
// fall within the range at its position.
struct well_formed {
  std::vector<byte_range> bytes;
};
inline const std::vector<well_formed>& well_formed_sequences() {
  static const std::vector<well_formed> table = {
      {{{0xC2, 0xDF}, {0x80, 0xBF}}},
      {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
      {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
      {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
  };
  return table;
}

// 0: no well-formed sequence starts so; 1: some does and is longer; 2: it
// is one.
inline int classify(const std::string& bytes) {
  // Each row no shorter than the bytes is tried position by position, and a full-length match
  // outranks a prefix match: {0xC3, 0xA9} fits the first row at full length and gives 2, while
  // {0xE1} fits a three-byte row only as a prefix and gives 1.
  int best = 0;
  for (const well_formed& w : well_formed_sequences()) {
    if (bytes.size() > w.bytes.size()) continue;
    bool fits = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b < w.bytes[i].low || b > w.bytes[i].high) fits = false;
    }
    if (fits) best = std::max(best, bytes.size() == w.bytes.size() ? 2 : 1);
  }
  return best;
}

// Splits a high byte into two UTF-8 bytes, its top two bits in the lead and its low six in the
// follower: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
inline std::string latin1_character(unsigned char b) {
  std::string s;
  s += char(0xC0 | (b >> 6));
  s += char(0x80 | (b & 0x3F));
  return s;
}

// The characters (as UTF-8) of the high bytes fed, in a charset.
class decoder {
 public:
  explicit decoder(text_charset charset) : charset_(charset) {}
  // Latin-1 maps each byte on its own; otherwise the byte joins the held ones and the whole run is
  // classified again.
  std::vector<std::string> high_byte(unsigned char b) {
    std::vector<std::string> out;
    if (charset_ == text_charset::latin1) {
      out.push_back(latin1_character(b));
      return out;
    }
    const std::string candidate = held_ + char(b);
    const int c = classify(candidate);
    if (c == 2) {
      out.push_back(candidate);
      held_.clear();
    } else if (c == 1) {
      held_ = candidate;
    } else if (!held_.empty()) {
      // A held prefix that this byte breaks is flushed as invalid, then the byte is tried alone;
      // held_ is empty by then, so the recursion goes one level deep. Held 0xE1 followed by 0xC3
      // flushes the 0xE1 and holds the 0xC3.
      out = invalid();
      const std::vector<std::string> again = high_byte(b);
      out.insert(out.end(), again.begin(), again.end());
    } else {
      // A lone byte that starts nothing is held only so invalid() can turn it into output, and
      // invalid() clears it again.
      held_ = std::string(1, char(b));
      out = invalid();
    }
    return out;
  }
  // Anything else comes.
  std::vector<std::string> other() { return held_.empty() ? std::vector<std::string>{} : invalid(); }

 private:
  // The UTF-8 charset gives one replacement string for the whole held run; the automatic charset
  // shows each held byte as Latin-1, so 0xE1 followed by 'A' draws 0xC3 0xA1 before the 'A'.
  std::vector<std::string> invalid() {
    std::vector<std::string> out;
    if (charset_ == text_charset::utf8) out.push_back("\xEF\xBF\xBD");
    else
      for (const char b : held_) out.push_back(latin1_character(static_cast<unsigned char>(b)));
    held_.clear();
    return out;
  }
  text_charset charset_;
  // Bytes of an unfinished sequence; between calls it is empty or a strict prefix of some row.
  std::string held_;
};

// ---- colour parameters

// One parameter, its digits read as hexadecimal: the game's own codes.
inline text_style single_code(text_style s, uint32_t p) {
  // The digits arrive accumulated as hexadecimal, so ESC[31m gives 0x31 and sets code 0x31, and
  // ESC[22m gives 0x22 and resets. The attribute codes replace the flags rather than add to them;
  // any other value leaves the style unchanged.
  if (p == 0 || p == 0x22) return text_style{attr::normal, code_default};
  if (p == 1) s.flags = attr::bright;
  if (p == 2) s.flags = attr::dim;
  if (p == 5) s.flags = attr::blink;
  if (p == 7) s.flags = attr::reverse;
  if (p >= 0x31 && p <= 0x37) {
    s.code = int(p);
    s.foreground = colour_ref::none;
  }
  return s;
}

// Several parameters, in decimal, left to right.
inline text_style several_codes(text_style s, const std::vector<unsigned>& p) {
  size_t i = 0;
  while (i < p.size()) {
    const unsigned v = p[i++];
    if (v == 0) s = text_style{attr::normal, code_default};
    else if (v == 1) s.flags = (s.flags | attr::bright) & ~attr::dim;
    else if (v == 2) s.flags = (s.flags | attr::dim) & ~attr::bright;
    else if (v == 3) s.flags |= attr::italic;
    else if (v == 4) s.flags |= attr::underline;
    else if (v == 5 || v == 6) s.flags |= attr::blink;
    else if (v == 7) s.flags |= attr::inverse;
    else if (v == 22) s.flags &= ~(attr::bright | attr::dim);
    else if (v == 23) s.flags &= ~attr::italic;
    else if (v == 24) s.flags &= ~attr::underline;
    else if (v == 25) s.flags &= ~attr::blink;
    else if (v == 27) s.flags &= ~(attr::inverse | attr::reverse);
    else if (v == 30) s.foreground = colour_ref::indexed(0);
    else if (v >= 31 && v <= 37) s.code = int(0x30 + v - 30), s.foreground = colour_ref::none;
    else if (v == 39) s.code = code_default, s.foreground = colour_ref::none;
    else if (v >= 40 && v <= 47) s.background = colour_ref::indexed(int(v - 40));
    else if (v == 49) s.background = colour_ref::none;
    else if (v >= 90 && v <= 97) s.foreground = colour_ref::indexed(int(v - 90 + 8));
    else if (v >= 100 && v <= 107) s.background = colour_ref::indexed(int(v - 100 + 8));
    else if (v == 38 || v == 48) {
      // 38 and 48 share this branch through a reference to the foreground or the background.
      uint32_t& target = v == 38 ? s.foreground : s.background;
      const size_t left = p.size() - i;
      // A bare 38 or 48 at the end changes nothing; the loop then ends because i already equals
      // the size.
      if (left == 0) continue;
      const unsigned kind = p[i];
      if (kind == 5) {
        // The 5 and its index are both consumed even when the index exceeds 255: 38;5;300;1 leaves
        // the foreground alone and still applies the 1.
        if (left >= 2 && p[i + 1] <= 255) target = colour_ref::indexed(int(p[i + 1]));
        i += std::min<size_t>(2, left);
      } else if (kind == 2) {
        if (left >= 4) {
          if (p[i + 1] <= 255 && p[i + 2] <= 255 && p[i + 3] <= 255)
            target = colour_ref::direct(p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3]);
          // 38;2;10;20;30 sets the direct colour 0x0A141E; a component over 255 skips the colour
          // but still consumes four parameters.
          i += 4;
        } else {
          // With fewer than four parameters left, the rest are dropped.
          i = p.size();
        }
      } else {
        i += 1;
      }
    }
  }
  return s;
}

// ---- escape sequences

// Feeds one byte at a time. The sink hears:
//   text(bytes)       a character (UTF-8) or a kept byte (a line feed too)
//   escape()          an ESC that starts a sequence in text
//   reset()           ESC c, after the style became plain white
class parser {
 public:
  explicit parser(text_charset charset) : decoder_(charset) {}

  text_style style = reset_style;

  template <typename Sink>
  void byte(unsigned char c, Sink& sink) {
    switch (state_) {
      case state::text: return text_byte(c, sink);
      case state::escape: return escape_byte(c, sink);
      case state::intermediate:
        if (c == 0x1B) return start(sink, false);
        // The byte that breaks the sequence, or one past the 256-byte limit, is processed again as
        // text.
        if (control(c) || ++length_ > 256) return back_to_text(c, sink);
        if (c >= 0x30) state_ = state::text;
        return;
      case state::csi:
        if (c == 0x1B) return start(sink, false);
        if (control(c) || ++length_ > 256) return back_to_text(c, sink);
        // Each digit feeds two readings at once: hex_ for the single-parameter form, and the
        // decimal value of the last parameter, capped at 65535, for the several-parameter form.
        if (c >= '0' && c <= '9') {
          hex_ = hex_ * 16 + uint32_t(c - '0');
          params_.back() = std::min(65535u, params_.back() * 10 + unsigned(c - '0'));
        } else if (c == ';' || c == ':') {
          // Any separator, even a trailing one, selects the decimal form: ESC[31;m reads {31, 0},
          // so the 0 resets the style after code 0x31 is set.
          several_ = true;
          if (params_.size() < 32) params_.push_back(0);
          else ignored_ = true;
        } else if (c < 0x40) {
          // Other parameter bytes below 0x40, such as '<', keep the sequence from changing the
          // style.
          ignored_ = true;
        } else {
          state_ = state::text;
          if (c == 'm' && !ignored_) style = several_ ? several_codes(style, params_) : single_code(style, hex_);
        }
        return;
      // A string ends only at BEL or ESC backslash; no control check applies here, so every other
      // byte, high ones included, is swallowed up to the 4096-byte limit.
      case state::string:
        if (c == 0x07) state_ = state::text;
        else if (c == 0x1B) state_ = state::string_escape;
        else if (++length_ > 4096) back_to_text(c, sink);
        return;
      case state::string_escape:
        if (c == '\\') {
          state_ = state::text;
          return;
        }
        start(sink, false);
        return escape_byte(c, sink);
    }
  }

 private:
  enum class state { text, escape, intermediate, csi, string, string_escape };
  // Treats C0 controls, DEL and every high byte as controls, so a high byte inside a sequence ends
  // it and is decoded as text.
  static bool control(unsigned char c) { return c < 0x20 || c >= 0x7F; }

  template <typename Sink>
  void start(Sink&, bool) {
    state_ = state::escape;
    length_ = 0;
  }

  template <typename Sink>
  void back_to_text(unsigned char c, Sink& sink) {
    state_ = state::text;
    text_byte(c, sink);
  }

  template <typename Sink>
  void text_byte(unsigned char c, Sink& sink) {
    // High bytes go to the decoder without a flush, since they may continue a held sequence.
    if (c >= 0x80) {
      for (const std::string& ch : decoder_.high_byte(c)) sink.text(ch);
      return;
    }
    // Any other byte first ends a held sequence, so that output is drawn before this byte.
    for (const std::string& ch : decoder_.other()) sink.text(ch);
    // Apart from ESC, only line feed, tab and 0x1C to 0x7E are passed on; CR, DEL and the other
    // controls are dropped.
    if (c == 0x1B) {
      sink.escape();
      start(sink, true);
    } else if (c == '\n' || c == '\t' || (c >= 0x1C && c <= 0x7E)) {
      sink.text(std::string(1, char(c)));
    }
  }

  template <typename Sink>
  void escape_byte(unsigned char c, Sink& sink) {
    if (c == 0x1B) return start(sink, false);
    if (control(c)) return back_to_text(c, sink);
    // A CSI starts with one zero parameter, so ESC[m reads as a single 0 and resets the style.
    if (c == '[') {
      state_ = state::csi;
      params_.assign(1, 0);
      hex_ = 0;
      several_ = ignored_ = false;
    } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
      state_ = state::string;
    } else if (c < 0x30) {
      state_ = state::intermediate;
    } else {
      state_ = state::text;
      // The style becomes reset_style before the sink hears reset(), so the sink reads the plain
      // style.
      if (c == 'c') {
        style = reset_style;
        sink.reset();
      }
    }
  }

  state state_ = state::text;
  int length_ = 0;
  uint32_t hex_ = 0;
  std::vector<unsigned> params_;
  bool several_ = false, ignored_ = false;
  decoder decoder_;
};

}  // namespace reference

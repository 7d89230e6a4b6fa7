// How server bytes above 0x7F become characters. Text past the parse is
// UTF-8 everywhere (lines, observers, the store, the logs); this is where
// the server's bytes turn into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class text_charset : uint8_t {
  // Valid UTF-8 sequences as UTF-8, every other byte above 0x7F as Latin-1:
  // a server that sends either is read right without being told.
  automatic = 0,
  // UTF-8; a byte that is no part of a valid sequence shows as U+FFFD.
  utf8 = 1,
  // ISO-8859-1: each byte its own code point.
  latin1 = 2,
};

// "automatic", "UTF-8", "Latin-1"; and back (letters in any case, "utf8" and
// "ISO-8859-1" too); nothing known gives automatic.
const char* charset_name(text_charset c);
text_charset charset_from_name(std::string_view name);

// Writes the UTF-8 form of a code point (at most 4 bytes); returns the length.
int encode_utf8(uint32_t code_point, char* out);

// Decodes bytes above 0x7F across calls: a sequence cut between two reads
// is held until its rest comes. `out(const char* utf8, int length)` gets
// each character.
class utf8_decoder {
 public:
  template <typename Out>
  void byte(unsigned char c, text_charset charset, Out&& out);
  // A byte below 0x80 (or a change of charset) comes: a sequence not
  // finished by now is invalid and shown as such.
  template <typename Out>
  void interrupt(text_charset charset, Out&& out) {
    if (held_ > 0) invalid(charset, out);
  }
  bool pending() const { return held_ > 0; }
  void reset() { held_ = 0; }

 private:
  template <typename Out>
  void invalid(text_charset charset, Out& out);

  unsigned char bytes_[4] = {};
  uint8_t held_ = 0;
  uint8_t needed_ = 0;  // continuation bytes the lead byte announced
};

template <typename Out>
void utf8_decoder::invalid(text_charset charset, Out& out) {
  if (charset == text_charset::utf8) {
    // One replacement for the longest start of a sequence that could have
    // been valid, as decoders agree to do.
    out("\xEF\xBF\xBD", 3);
  } else {
    for (int i = 0; i < held_; ++i) {
      char latin[2] = {char(0xC0 | (bytes_[i] >> 6)), char(0x80 | (bytes_[i] & 0x3F))};
      out(latin, 2);
    }
  }
  held_ = 0;
}

template <typename Out>
void utf8_decoder::byte(unsigned char c, text_charset charset, Out&& out) {
  if (charset == text_charset::latin1) {
    if (held_ > 0) invalid(charset, out);
    const char latin[2] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    out(latin, 2);
    return;
  }
  if (held_ > 0) {
    unsigned char low = 0x80, high = 0xBF;
    if (held_ == 1) {
      switch (bytes_[0]) {
        case 0xE0: low = 0xA0; break;  // shorter forms of the same character
        case 0xED: high = 0x9F; break;  // surrogates
        case 0xF0: low = 0x90; break;
        case 0xF4: high = 0x8F; break;  // past U+10FFFF
        default: break;
      }
    }
    if (c >= low && c <= high) {
      bytes_[held_++] = c;
      if (held_ == needed_ + 1) {
        out(reinterpret_cast<const char*>(bytes_), held_);
        held_ = 0;
      }
      return;
    }
    invalid(charset, out);
    // The byte that broke the sequence starts afresh.
  }
  if (c >= 0xC2 && c <= 0xDF) needed_ = 1;
  else if (c >= 0xE0 && c <= 0xEF) needed_ = 2;
  else if (c >= 0xF0 && c <= 0xF4) needed_ = 3;
  else {
    bytes_[0] = c;
    held_ = 1;
    invalid(charset, out);
    return;
  }
  bytes_[0] = c;
  held_ = 1;
}

// The longest start of `text` no longer than `n` bytes that does not cut a
// UTF-8 character apart (unless the character alone is longer).
size_t utf8_cut(std::string_view text, size_t n);

// The code point at the start of `text` (n > 0 bytes) and its length in
// bytes: a byte that starts no valid sequence is U+FFFD, one byte long, so
// any bytes decode.
int decode_utf8(const char* text, size_t n, uint32_t& code_point);
// The byte length of the character at `text` as decode_utf8 reads it.
inline int utf8_length(const char* text, size_t n) {
  if (static_cast<unsigned char>(text[0]) < 0x80) return 1;
  uint32_t ignored;
  return decode_utf8(text, n, ignored);
}

// Columns a character takes in a terminal: 0 for combining marks and other
// zero-width characters, 2 for East Asian wide and fullwidth ones, else 1.
int code_point_columns(uint32_t code_point);

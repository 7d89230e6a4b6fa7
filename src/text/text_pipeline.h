// The text pipeline: server text on its way from the stream parser to a
// display. Each display that takes server text has a text_stream, which
// parses the colour codes once and assembles whole lines with their colour
// runs; the pipeline's observers see every whole line and may hold it back
// (gag), rewrite or recolour it, or copy it (a log, a search index, speech)
// before the display draws it. A partial line, such as a prompt, is drawn
// at the end of the block of server bytes it came in, as it always was;
// when its line ends, the observers see the whole line (its head marked as
// already shown). While nobody observes, text goes straight on as it is
// parsed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"
#include "text/colour_codes.h"
#include "text/styled_line.h"

// What a text stream draws into: a display.
class line_sink {
 public:
  // Draws the line's text from byte `from` on, each run in its style.
  virtual void show_line(const styled_line& line, size_t from) = 0;
  // Draws a piece of text in a style: text that no observer waits for goes
  // straight on, a line feed ending a piece and no piece longer than
  // `text_stream::piece_capacity`. An empty piece draws nothing but counts
  // as arrived (see bytes_arrived).
  virtual void show_text(std::string_view piece, text_style style) = 0;
  // The style text drawn from now on takes.
  virtual void apply_style(text_style style) = 0;
  // Server bytes arrived, drawn or not: the display's first append after a
  // clear is over.
  virtual void bytes_arrived() = 0;
  // "ESC c": a fresh screen below the text so far.
  virtual void terminal_reset() = 0;

 protected:
  ~line_sink() = default;
};

class line_observer {
 public:
  // Every whole line once, before any display draws it.
  virtual void on_line(styled_line& line) = 0;
  // A line not ended yet (a prompt), at the end of the block it came in,
  // before its text is drawn: it may be recoloured, not held back. When
  // the line ends, on_line sees it whole with this head marked as shown.
  virtual void on_prompt(styled_line& /*line*/) {}

 protected:
  ~line_observer() = default;
};

class text_stream;

class text_pipeline {
 public:
  bool observed() const { return !observers_.empty(); }
  text_pipeline() = default;
  ~text_pipeline();
  text_pipeline(const text_pipeline&) = delete;
  text_pipeline& operator=(const text_pipeline&) = delete;

  // Observers are called in the order they were added. An observer must be
  // removed before it is destroyed.
  void add_observer(line_observer& observer);
  void remove_observer(line_observer& observer);

  // The end of a block of server bytes: every partial line is drawn now.
  void end_block();

  // How the bytes above 0x7F of every stream fed through this pipeline are
  // read (one connection's text, whichever display it goes to).
  void set_charset(text_charset charset) { charset_ = charset; }
  text_charset charset() const { return charset_; }

 private:
  friend class text_stream;
  void pass(styled_line& line);

  std::vector<line_observer*> observers_;
  std::vector<text_stream*> waiting_;  // streams holding undrawn text
  text_charset charset_ = text_charset::automatic;
};

class text_stream {
 public:
  // A line is held for the observers up to this many bytes; a longer one
  // goes on in pieces of this size, so no server input grows the client.
  static constexpr size_t longest_line = 16384;
  static constexpr int piece_capacity = 256;
  // An escape sequence is given up after this many bytes without its end
  // (the byte that reaches it is text again), a control string (ESC ] ...)
  // after string_limit; a sequence keeps at most max_parameters numbers.
  static constexpr int sequence_limit = 256;
  static constexpr int string_limit = 4096;
  static constexpr int max_parameters = 32;

  text_stream(line_sink& sink, std::string destination);
  ~text_stream();
  text_stream(const text_stream&) = delete;
  text_stream& operator=(const text_stream&) = delete;

  // Server text (colour codes in it), bytes above 0x7F read in the
  // pipeline's charset (the stream's own without a pipeline). With a pipeline that has observers,
  // whole lines pass them and a partial line waits for the pipeline's end
  // of block; otherwise text is drawn as it is parsed. Returns whether text
  // arrived (any byte at all).
  bool feed(const char* bytes, int length, text_pipeline* pipeline);
  // Draws the partial line held so far. Anything else that writes to the
  // display calls this first, so the order on screen is the order of
  // arrival.
  void flush();

  // The display was cleared: a head drawn before is gone with it.
  void clear();

  // The line being assembled: its first `shown()` bytes are on screen (a
  // prompt) while the rest of it has not arrived.
  const styled_line& partial_line() const { return line_; }

  text_style style() const { return style_; }
  // The style server text continues in (a client message or a clear
  // reset it); the display is told.
  void set_style(text_style style);
  // The charset used when text comes without a pipeline.
  void set_charset(text_charset charset) { charset_ = charset; }

 private:
  friend class text_pipeline;
  // Assembles lines for the observers.
  void parse(const unsigned char* in, int length);
  // Without observers, text goes straight to the display. Returns the bytes
  // taken: all of them, or (`until_line_end`) up to the first line feed.
  int parse_direct(const unsigned char* in, int length, bool until_line_end);
  // One escape-sequence byte.
  enum class escape_result { consumed, terminal_reset, text };  // text: the byte is text after all
  escape_result escape_byte(unsigned char c);
  void start_escape();
  void end_line();
  void wait_in(text_pipeline* pipeline);
  void leave_pipeline();

  line_sink& sink_;
  std::string destination_;
  text_pipeline* waiting_in_ = nullptr;

  // Escape state: survives between calls, as a sequence may be cut anywhere.
  enum class escape_state : uint8_t {
    none,
    escape,        // after ESC
    intermediate,  // after ESC and a byte 0x20..0x2F
    csi,           // after "ESC ["
    string,        // a control string (ESC ] P X ^ _) up to BEL or ESC backslash
    string_escape  // an ESC inside it
  };
  escape_state escape_ = escape_state::none;
  bool in_escape() const { return escape_ != escape_state::none; }
  bool several_ = false;     // the sequence has a ";" (or ":")
  bool not_colours_ = false;  // intermediate or private bytes: no colour sequence
  int sequence_length_ = 0;
  uint32_t hex_parameter_ = 0;  // the single-parameter reading
  uint8_t parameter_count_ = 1;
  uint16_t parameters_[max_parameters] = {};
  text_style style_ = reset_style;
  text_charset charset_ = text_charset::automatic;
  text_charset active_charset_ = text_charset::automatic;  // of the call in progress
  utf8_decoder decoder_;

  // The line being assembled; its first `line_.shown()` bytes are drawn.
  styled_line line_;
  // Text went straight on and its line has not ended yet: it is no line
  // observers could see whole.
  bool direct_mid_line_ = false;
  text_pipeline* pipeline_ = nullptr;  // of the call in progress
};

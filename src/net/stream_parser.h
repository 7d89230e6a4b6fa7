// Splits the server's byte stream into text runs, telnet echo switches and
// out-of-band tags. One explicit state machine; its state survives between
// chunks, so a tag or telnet sequence may be cut anywhere by the network.
//
// Wire forms:  ";;" literal semicolon     ";t" name ";" tag without payload
//              ";s" name ";" payload ";"  tag with payload (the closing ";"
//              also opens the next sequence, normally ";e" name ";")
//              IAC DO ECHO / IAC DONT ECHO  input line shown / hidden
#pragma once

#include <cstdint>

class stream_sink {
 public:
  virtual ~stream_sink() = default;
  // A run of plain text (ANSI escapes left in), 1..2560 bytes.
  virtual void on_text(const char* run, int length) = 0;
  // A complete tag. `name` and `payload` are NUL-terminated; a tag without
  // payload passes "" and 0.
  virtual void on_tag(const char* name, const char* payload, int length) = 0;
  // IAC DONT ECHO (hide = true) or IAC DO ECHO (hide = false). For DONT the
  // parser has already handed on the "\n" run the server means by it.
  virtual void on_echo(bool hide) = 0;
  // BEL in the text; the byte itself is not shown.
  virtual void on_bell() = 0;
};

class stream_parser {
 public:
  // The numbers are the protocol's own state numbers, kept so traces match.
  enum class state : uint8_t {
    text = 1,
    after_iac = 10,
    after_option_command = 11,
    after_semicolon = 20,
    payload_tag_name = 21,
    end_tag_name = 22,
    payload = 23,
    plain_tag_name = 30,
  };

  // Fixed buffers: a name is at most 63 bytes, a payload at most 14999, and a
  // text run is handed on at 2560 bytes. Anything longer is abandoned, so no
  // server input can grow the client's memory.
  static constexpr int name_capacity = 64;
  static constexpr int payload_capacity = 15000;
  static constexpr int run_capacity = 2560;

  explicit stream_parser(stream_sink& sink) : sink_(sink) {}

  // Processes one chunk; a count of 0 or less does nothing.
  void feed(const char* bytes, int count);
  // Back to text with empty names: a new connection or a client message must
  // not land inside a tag left open by the old stream.
  void reset();

  state current_state() const { return state_; }

 private:
  struct run_buffer;
  void append_name(char* name, char byte);

  stream_sink& sink_;
  state state_ = state::text;
  uint8_t option_command_ = 0;
  int length_ = 0;
  char tag_name_[name_capacity + 1] = {};
  char end_tag_name_[name_capacity + 1] = {};
  char payload_[payload_capacity] = {};
};

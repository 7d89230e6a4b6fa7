// Telnet compression (MCCP2, option 86) under the stream parser: the server
// offers it with IAC WILL 86, the client agrees with IAC DO 86, and after the
// server's IAC SB 86 IAC SE everything it sends is one zlib stream until that
// stream ends, after which plain bytes follow again. This layer sits between
// the connection and the parser: the parser sees plain bytes only, with the
// start sequence taken out (it would otherwise show the option byte as text)
// and every other telnet byte left where it was.
#pragma once

#include <string>
#include <string_view>

struct z_stream_s;

class mccp_decoder {
 public:
  static constexpr unsigned char option = 86;
  // The inflated output may outgrow its input by this factor over a window
  // of `ratio_window` output bytes; beyond it the data is a bomb, not text.
  static constexpr long max_ratio = 100;
  static constexpr long ratio_window = 1L << 20;

  struct step {
    int used = 0;  // input bytes consumed
    int made = 0;  // plain bytes written
  };

  mccp_decoder();
  ~mccp_decoder();
  mccp_decoder(const mccp_decoder&) = delete;
  mccp_decoder& operator=(const mccp_decoder&) = delete;

  // A new connection: plain bytes, nothing agreed.
  void reset();
  // Turns bytes from the connection into at most `room` plain bytes. What
  // it could not take for lack of room is left (`used` < `count`) for the
  // next call; what fails sets `failure`.
  step decode(const char* in, int count, char* out, int room);
  // Bytes to send to the server (the agreement), taken once.
  std::string take_reply();
  bool compressing() const { return compressing_; }
  // The inflater stopped for lack of room and may have more to give
  // without new input.
  bool holds_output() const { return holds_output_ || queue_count_ > 0; }
  // Why the stream cannot go on (corrupt data, a bomb), or null.
  const char* failure() const { return failure_; }

 private:
  // `will`: after IAC and any of WILL, WONT, DO, DONT (`command_`).
  enum class state { plain, iac, will, sb, sb_option, sb_iac };
  // One plain byte through the negotiation watch.
  void plain_byte(unsigned char byte);
  // Moves what the watch let through to `out`; the count moved.
  int flush_queue(char* out, int room);
  void start_compression();
  step inflate_some(const char* in, int count, char* out, int room);

  z_stream_s* zip_ = nullptr;
  bool compressing_ = false;
  bool holds_output_ = false;
  bool agreed_ = false;
  const char* failure_ = nullptr;
  state state_ = state::plain;
  // The start of a sequence that may be ours: IAC, SB, 86, IAC at most.
  unsigned char held_[4];
  int held_count_ = 0;
  unsigned char command_ = 0;  // the command byte before an option byte
  // Bytes let through, waiting for room: a failed sequence and one more.
  unsigned char queue_[8];
  int queue_count_ = 0;
  std::string reply_;
  long window_in_ = 0;
  long window_out_ = 0;
};

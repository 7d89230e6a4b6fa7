// Wire format of the Varnholm game server, as the client reads it:
// telnet option bytes, out-of-band tags, the
// ";;" escape of literal semicolons in text, and single-parameter ANSI SGR
// colour sequences.  Nothing here knows about rooms, players or sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ---- telnet ---------------------------------------------------------------
namespace telnet {
inline constexpr unsigned char iac = 255;
inline constexpr unsigned char will_ = 251;
inline constexpr unsigned char wont = 252;
inline constexpr unsigned char do_ = 253;
inline constexpr unsigned char dont = 254;
inline constexpr unsigned char echo = 1;
// IAC DONT ECHO: the client hides what the player types (password mode).
std::string dont_echo();
// IAC DO ECHO: the client shows typed text again.
std::string do_echo();
}  // namespace telnet

// ---- tag names the demo server sends -----------------------
namespace tag {
inline constexpr std::string_view login = "login";
inline constexpr std::string_view event = "event";
inline constexpr std::string_view dirs = "dirs";
inline constexpr std::string_view areaname = "areaname";
}  // namespace tag

// ---- colours ----------------------------------------------------------------
// The client's colour parser reads ONE numeric parameter per escape sequence
// (ESC [ 1 ; 3 2 m ends at the semicolon), and a ";" in the byte
// stream is the tag escape anyway, so every attribute goes out as its own
// sequence: ESC[1m ESC[33m, never ESC[1;33m.
enum class Colour { black = 0, red, green, yellow, blue, magenta, cyan, white };
inline constexpr Colour all_colours[] = {Colour::black,  Colour::red,     Colour::green,
                                         Colour::yellow, Colour::blue,    Colour::magenta,
                                         Colour::cyan,   Colour::white};
std::string_view colour_name(Colour c);

// "ESC[" n "m"
std::string sgr(int n);
// Plain reset: ESC[0m.
std::string sgr_reset();
// Normal colour: ESC[0m ESC[3xm.  Bright colour: ESC[1m ESC[3xm.
std::string sgr_colour(Colour c, bool bright);

// ---- encoding -----------------------------------------------------------------
// Game text: ";" doubled, "\n" sent as "\r\n", other control bytes, ESC and
// byte 255 (IAC) dropped, so text can never start a tag, a telnet command or
// an escape sequence by accident.  Bytes 0x80..0xFE pass (the client shows ".").
std::string escape_text(std::string_view text);
// A payload cannot carry ";" at all (the first ";" ends it), nor control
// bytes other than "\n"; those are dropped.
std::string clean_payload(std::string_view payload);
// ";t" name ";"
std::string plain_tag(std::string_view name);
// ";s" name ";" payload ";e" name ";"   (payload cleaned)
std::string payload_tag(std::string_view name, std::string_view payload);

// ---- outgoing messages --------------------------------------------------------
// A message is a list of pieces of wire bytes.  A piece with a delay is sent
// in a later TCP write, at least `delay` after the piece before it; this is how
// the demo server deliberately splits tags across writes.
struct Piece {
  std::string bytes;
  milliseconds delay{0};
};

class Message {
 public:
  Message& text(std::string_view s);  // escaped game text
  Message& line(std::string_view s);  // escaped text + "\r\n"
  Message& nl();                      // "\r\n"
  Message& colour(Colour c, bool bright = false);
  Message& reset();
  Message& tag(std::string_view name);                            // plain tag
  Message& tag(std::string_view name, std::string_view payload);  // payload tag
  // The payload tag, cut after the first `name_chars` characters of its name:
  // the bytes before the cut go with what precedes it, the rest in a later
  // write after `delay`.
  Message& split_tag(std::string_view name, std::string_view payload,
                     std::size_t name_chars, milliseconds delay);
  Message& raw(std::string_view bytes);  // unescaped wire bytes
  Message& pause(milliseconds delay);    // what follows goes in a later write
  Message& append(const Message& other);

  const std::vector<Piece>& pieces() const { return pieces_; }
  std::string wire() const;  // all pieces joined (for tests and logs)
  bool empty() const;

 private:
  std::string& tail();
  std::vector<Piece> pieces_;
};

// ---- incoming lines -----------------------------------------------------------
// Splits the client's bytes into lines ending in "\n" (an optional "\r" before
// it stripped).  Lines longer than max_line are cut; the rest up to the next
// "\n" is dropped.
class LineReader {
 public:
  static constexpr std::size_t max_line = 4096;
  void feed(std::string_view bytes);
  bool next(std::string& line);  // false when no complete line is waiting

 private:
  std::string partial_;
  bool discarding_ = false;
  std::deque<std::string> lines_;
};

// "_Brack " identifier " " version, the "\n" already removed: identifier and
// version non-empty, without blanks or control bytes, at most 64 bytes each.
bool valid_ident_line(std::string_view line);

}  // namespace demo

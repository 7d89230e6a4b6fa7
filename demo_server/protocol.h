// Wire format of the Varnholm game server, as the client reads it:
// telnet option bytes, out-of-band tags, the
// ";;" escape of literal semicolons in text, and single-parameter ANSI SGR
// colour sequences.  Nothing here knows about rooms, players or sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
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
inline constexpr std::string_view config = "config";
inline constexpr std::string_view map = "map";
inline constexpr std::string_view walkfail = "walkfail";
inline constexpr std::string_view combat = "combat";
inline constexpr std::string_view ncombat = "ncombat";
inline constexpr std::string_view hp = "hp";
inline constexpr std::string_view xpp = "xpp";
inline constexpr std::string_view enemyhp = "enemyhp";
inline constexpr std::string_view skystate = "skystate";
inline constexpr std::string_view icons = "icons";
inline constexpr std::string_view group = "group";
inline constexpr std::string_view bclear = "bclear";
inline constexpr std::string_view sound = "sound";
inline constexpr std::string_view uuid = "uuid";
// The vote menu entries are "votemenu1".."votemenu8".
inline constexpr std::string_view votemenu = "votemenu";
// The hint buttons are "b1".."b12", the function keys "bf1".."bf8".
}  // namespace tag

// ---- colours ----------------------------------------------------------------
// The client's colour parser reads ONE numeric parameter per escape sequence
// (ESC [ 1 ; 3 2 m ends at the semicolon), and a ";" in the byte
// stream is the tag escape anyway, so every attribute goes out as its own
// sequence: ESC[1m ESC[33m, never ESC[1;33m.
//
// Only the seven colours 31..37 exist: the client ignores 30 (black), so it
// is deliberately not in the enum; use dim white for grey text instead.
// "Default" is the colour a plain ESC[0m leaves, a palette entry of its own.
enum class Colour { red = 1, green, yellow, blue, magenta, cyan, white };
inline constexpr Colour all_colours[] = {Colour::red,  Colour::green,   Colour::yellow,
                                         Colour::blue, Colour::magenta, Colour::cyan,
                                         Colour::white};
std::string_view colour_name(Colour c);

// ESC[2m dim, ESC[0m normal, ESC[1m bright.  The client keeps one intensity
// at a time, so each replaces the one before.
enum class Intensity { dim, normal, bright };
std::string_view intensity_name(Intensity i);

// "ESC[" n "m"
std::string sgr(int n);
// Plain reset: ESC[0m.
std::string sgr_reset();
// The intensity's sequence, then the colour's: ESC[2m ESC[3xm, ESC[0m ESC[3xm
// or ESC[1m ESC[3xm.
std::string sgr_colour(Colour c, Intensity i);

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
  Message& colour(Colour c, Intensity i);
  Message& colour(Colour c, bool bright = false) {
    return colour(c, bright ? Intensity::bright : Intensity::normal);
  }
  // The default colour (what ESC[0m leaves) in the given intensity.
  Message& default_colour(Intensity i);
  Message& reset();
  Message& tag(std::string_view name);                            // plain tag
  Message& tag(std::string_view name, std::string_view payload);  // payload tag
  // The payload tag, cut after the first `name_chars` characters of its name:
  // the bytes before the cut go with what precedes it, the rest in a later
  // write after `delay`.
  Message& split_tag(std::string_view name, std::string_view payload,
                     std::size_t name_chars, milliseconds delay);
  // The same, cut after the first `payload_chars` characters of the
  // (cleaned) payload instead.
  Message& split_payload_tag(std::string_view name, std::string_view payload,
                             std::size_t payload_chars, milliseconds delay);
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

// The client's identification line, "_Brack " identifier " " version, with
// the "\n" already removed: identifier and version non-empty, without blanks
// or control bytes, at most 64 bytes each.
struct Ident {
  std::string identifier;
  std::string version;
};
std::optional<Ident> parse_ident_line(std::string_view line);
bool valid_ident_line(std::string_view line);

// The client's break (Control D) and abort (Control backslash) each send one
// control byte and "\n".  The client throws away its unsent output first, so
// the byte may follow the remains of a half-sent line: the last such byte in
// a line decides, and whatever came before it is void.
inline constexpr char break_byte = 3;
inline constexpr char abort_byte = 26;
enum class Interrupt { none, break_, abort };
Interrupt interrupt_in(std::string_view line);

}  // namespace demo

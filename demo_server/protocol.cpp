/*
 * Builds the bytes the server writes and parses the lines it reads. Text goes through escape_text,
 * which doubles ';' and turns a newline into CRLF; tag payloads go through clean_payload, which
 * drops ';' and control bytes, so a payload cannot close its tag early. Message collects bytes in
 * pieces separated by delays: split tags cut one tag across a pause, and append merges delay-free
 * pieces into the tail. LineReader splits input into capped lines, and the ident and interrupt
 * helpers inspect single lines.
 */
#include "protocol.h"

namespace demo {

namespace telnet {
std::string dont_echo() { return {char(iac), char(dont), char(echo)}; }
std::string do_echo() { return {char(iac), char(do_), char(echo)}; }
}  // namespace telnet

std::string_view colour_name(Colour c) {
  static constexpr std::string_view names[] = {"red",     "green", "yellow", "blue",
                                               "magenta", "cyan",  "white"};
  // Colour values start at 1, so red is names[0]; sgr_colour adds the same value to 30.
  return names[static_cast<int>(c) - 1];
}

std::string_view intensity_name(Intensity i) {
  static constexpr std::string_view names[] = {"dim", "normal", "bright"};
  return names[static_cast<int>(i)];
}

std::string sgr(int n) { return "\x1b[" + std::to_string(n) + "m"; }

std::string sgr_reset() { return sgr(0); }

namespace {
// Bright maps to SGR 1, dim to 2, and normal to 0, which is a full reset.
int intensity_code(Intensity i) {
  switch (i) {
    case Intensity::dim: return 2;
    case Intensity::bright: return 1;
    case Intensity::normal: break;
  }
  return 0;
}
}  // namespace

std::string sgr_colour(Colour c, Intensity i) {
  return sgr(intensity_code(i)) + sgr(30 + static_cast<int>(c));
}

namespace {
// 0xff counts as a control byte, so a raw telnet IAC byte never passes through text or payloads.
bool is_control(unsigned char b) { return b < 0x20 || b == 0x7f || b == 0xff; }
}  // namespace

std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (unsigned char b : text) {
    // A literal ';' is doubled so it cannot be read as a tag opener such as ';t' or ';s'.
    if (b == ';') {
      out += ";;";
    } else if (b == '\n') {
      out += "\r\n";
    } else if (b == '\t' || !is_control(b)) {
      out += char(b);
    }
  }
  return out;
}

std::string clean_payload(std::string_view payload) {
  std::string out;
  out.reserve(payload.size());
  for (unsigned char b : payload) {
    // Unlike text, payloads keep a bare newline and lose ';' entirely.
    if (b == '\n' || b == '\t' || (b != ';' && !is_control(b))) out += char(b);
  }
  return out;
}

std::string plain_tag(std::string_view name) {
  std::string out = ";t";
  out += name;
  out += ';';
  return out;
}

std::string payload_tag(std::string_view name, std::string_view payload) {
  std::string out = ";s";
  out += name;
  out += ';';
  out += clean_payload(payload);
  out += ";e";
  out += name;
  out += ';';
  return out;
}

// ---- Message ------------------------------------------------------------------

std::string& Message::tail() {
  // Writes always go to the last piece, created on first use, so bytes written after a pause land
  // behind that pause.
  if (pieces_.empty()) pieces_.emplace_back();
  return pieces_.back().bytes;
}

Message& Message::text(std::string_view s) {
  tail() += escape_text(s);
  return *this;
}

Message& Message::line(std::string_view s) {
  tail() += escape_text(s);
  return nl();
}

Message& Message::nl() {
  tail() += "\r\n";
  return *this;
}

Message& Message::colour(Colour c, Intensity i) {
  std::string& t = tail();
  const std::string first = sgr(intensity_code(i));
  // When the tail already ends with this intensity code it is not repeated, so a reset followed by
  // a normal colour does not send ESC[0m twice.
  if (!t.ends_with(first)) t += first;  // no ESC[0m ESC[0m
  t += sgr(30 + static_cast<int>(c));
  return *this;
}

Message& Message::default_colour(Intensity i) {
  reset();
  // Normal intensity needs nothing after the reset, since ESC[0m already restores it.
  if (i != Intensity::normal) tail() += sgr(intensity_code(i));
  return *this;
}

Message& Message::reset() {
  std::string& t = tail();
  if (!t.ends_with(sgr_reset())) t += sgr_reset();
  return *this;
}

Message& Message::tag(std::string_view name) {
  tail() += plain_tag(name);
  return *this;
}

Message& Message::tag(std::string_view name, std::string_view payload) {
  tail() += payload_tag(name, payload);
  return *this;
}

Message& Message::split_tag(std::string_view name, std::string_view payload,
                            std::size_t name_chars, milliseconds delay) {
  const std::string wire = payload_tag(name, payload);
  // The 2 covers ';s': name "map" with name_chars 1 sends ';sm' first and 'ap;' onwards after the
  // delay.
  const std::size_t cut = 2 + std::min(name_chars, name.size());
  tail() += wire.substr(0, cut);
  pause(delay);
  tail() += wire.substr(cut);
  return *this;
}

Message& Message::split_payload_tag(std::string_view name, std::string_view payload,
                                    std::size_t payload_chars, milliseconds delay) {
  const std::string wire = payload_tag(name, payload);
  // The 3 covers ';s' and the ';' after the name; the count is taken on the cleaned payload, so
  // dropped bytes never shift the cut, and a count too large cuts right before ';e'.
  const std::size_t cut = 3 + name.size() + std::min(payload_chars, clean_payload(payload).size());
  tail() += wire.substr(0, cut);
  pause(delay);
  tail() += wire.substr(cut);
  return *this;
}

Message& Message::raw(std::string_view bytes) {
  tail() += bytes;
  return *this;
}

Message& Message::pause(milliseconds delay) {
  // A pause is a new empty piece carrying the delay; later writes fill it, and the queue makes it
  // due that delay after the piece before.
  pieces_.push_back(Piece{{}, delay});
  return *this;
}

Message& Message::append(const Message& other) {
  for (const Piece& p : other.pieces_) {
    // Pieces with a delay stay separate to keep their timing; delay-free ones merge into the
    // current tail.
    if (p.delay.count() > 0 || pieces_.empty())
      pieces_.push_back(p);
    else
      tail() += p.bytes;
  }
  return *this;
}

std::string Message::wire() const {
  std::string out;
  for (const Piece& p : pieces_) out += p.bytes;
  return out;
}

// Pieces that hold only a pause do not count, so a message of pauses alone is empty.
bool Message::empty() const {
  for (const Piece& p : pieces_)
    if (!p.bytes.empty()) return false;
  return true;
}

// ---- LineReader -----------------------------------------------------------------

void LineReader::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      // Strips one CR before the LF, so CRLF and LF endings give the same line.
      if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
      lines_.push_back(std::move(partial_));
      partial_.clear();
      discarding_ = false;
    } else if (!discarding_) {
      partial_ += c;
      // A line longer than max_line is cut to max_line, and everything after that is dropped until
      // the next LF.
      if (partial_.size() > max_line) {
        partial_.resize(max_line);
        discarding_ = true;
      }
    }
  }
}

bool LineReader::next(std::string& line) {
  if (lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

// ---- identification line ----------------------------------------------------------

std::optional<Ident> parse_ident_line(std::string_view line) {
  constexpr std::string_view prefix = "_Brack ";
  // Expects the prefix, then two words split at the first blank; any later blank stays in the
  // version, where word_ok rejects it.
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  line.remove_prefix(prefix.size());
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view ident = line.substr(0, blank);
  const std::string_view version = line.substr(blank + 1);
  auto word_ok = [](std::string_view w) {
    // Each word must be 1 to 64 bytes, all printable and none a space.
    if (w.empty() || w.size() > 64) return false;
    for (unsigned char b : w)
      if (b <= 0x20 || b >= 0x7f) return false;
    return true;
  };
  if (!word_ok(ident) || !word_ok(version)) return std::nullopt;
  return Ident{std::string(ident), std::string(version)};
}

bool valid_ident_line(std::string_view line) { return parse_ident_line(line).has_value(); }

Interrupt interrupt_in(std::string_view line) {
  // When both bytes appear, the later one decides: break_byte means break, the other means abort.
  const auto at = line.find_last_of(std::string_view("\x03\x1a", 2));
  if (at == std::string_view::npos) return Interrupt::none;
  return line[at] == break_byte ? Interrupt::break_ : Interrupt::abort;
}

}  // namespace demo

/*
 * Turns server lines, the player's read-outs and chosen state changes into calls on one
 * speech_output, saying nothing while inactive. apply sends voice settings only when they differ
 * from the last ones applied. line puts the window name in front and drops a repeat of the last
 * spoken line within repeat_window, timed by the injected clock. The state handlers keep the
 * previous state (health low, enemy shown, dropped), so each announcement comes once per change.
 * That state is updated even while speech is off, because only announce checks the active flag.
 * speakable is a separate conversion of tag bytes to UTF-8.
 */
#include "speech/speech_queue.h"


namespace {

// speech_window_name reduces "popup window NAME display" to NAME, and the main window to no name.
constexpr std::string_view main_window = "main window";
constexpr std::string_view popup_head = "popup window ";
constexpr std::string_view popup_tail = " display";

// Blanks, line ends and control characters at either end say nothing.
std::string_view trimmed(std::string_view text) {
  // Unsigned, so UTF-8 bytes above 0x7F are never taken for blanks, as a signed char's negative
  // value would be.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string speech_window_name(std::string_view destination) {
  if (destination.empty() || destination == main_window) return {};
  // The strict size test needs at least one character between the two parts; "popup window
  // display" matches both ends with overlapping spaces and is returned whole. "popup window Map
  // display" gives "Map".
  if (destination.size() > popup_head.size() + popup_tail.size() && destination.starts_with(popup_head) &&
      destination.ends_with(popup_tail))
    return std::string(destination.substr(popup_head.size(),
                                          destination.size() - popup_head.size() - popup_tail.size()));
  // Any other destination, such as a channel, is its own name.
  return std::string(destination);
}

speech_queue::speech_queue(speech_output& out, clock now) : out_(out), now_(std::move(now)) {}

void speech_queue::apply(const speech_settings& s) {
  // On the first call the service's settings are unknown, so rate, pitch and volume are sent
  // whatever they are.
  const bool first = !applied_;
  applied_ = true;
  const speech_settings old = settings_;
  settings_ = s;
  if (first || s.rate != old.rate) out_.set_rate(s.rate);
  if (first || s.pitch != old.pitch) out_.set_pitch(s.pitch);
  if (first || s.volume != old.volume) out_.set_volume(s.volume);
  // Voice 0 on the first call is the service's default already; later, any change, back to 0
  // included, is sent. The index is 1-based: voice 2 is list[1], and 0 or a number past the list
  // sends an empty name.
  if ((first && s.voice != 0) || (!first && s.voice != old.voice)) {
    std::string name;
    if (s.voice > 0) {
      // The list is asked for each time the voice changes.
      const std::vector<std::string> list = out_.voices();
      if (size_t(s.voice) <= list.size()) name = list[size_t(s.voice) - 1];
    }
    out_.set_voice(name);
  }
}

void speech_queue::line(std::string_view text, std::string_view destination) {
  if (!active_) return;
  text = trimmed(text);
  if (text.empty()) return;
  std::string spoken;
  if (settings_.window_names) {
    spoken = speech_window_name(destination);
    if (!spoken.empty()) spoken += ": ";
  }
  spoken += text;
  // The comparison takes the whole spoken string, prefix included, so the same text in two windows
  // is not a repeat.
  const auto now = now_();
  // Only spoken lines reset the timer: a line sent every second is said at 0 s, dropped at 1 s and
  // said again at 2 s, since 2000 ms is not below the window.
  if (spoken == last_line_ && now - last_time_ < repeat_window) return;
  last_line_ = spoken;
  last_time_ = now;
  // Text priority without interrupt: it waits behind what is being said.
  out_.speak(spoken, speech_priority::text, false);
}

void speech_queue::say(std::string_view text) {
  if (!active_) return;
  text = trimmed(text);
  if (text.empty()) return;
  // Read-outs cut off anything still queued, so they are heard at once.
  out_.speak(text, speech_priority::message, true);
}

void speech_queue::key_pressed() {
  if (active_) out_.stop();
}

void speech_queue::announce(std::string_view text) {
  // Callers update their state before this, so switching speech on later does not replay past
  // changes.
  if (active_) out_.speak(text, speech_priority::important, false);
}

void speech_queue::points(const point_values& p) {
  // Unknown health (before the first reading) is no change.
  if (p.hp < 0 || p.max_hp <= 0) return;
  // Compared in 64 bits without division: hp 24 of 100 with health_below 25 gives 2400 < 2500,
  // low. A zero threshold never counts as low.
  const bool low = settings_.health_below > 0 && int64_t(p.hp) * 100 < int64_t(p.max_hp) * settings_.health_below;
  // Said once as health falls below the mark, again only after it rose
  // back above it.
  if (low && !health_low_ && settings_.health_below > 0)
    announce("Health low: " + std::to_string(p.hp) + " of " + std::to_string(p.max_hp));
  // Set on every reading, so a later fall below the mark after recovering is announced again.
  health_low_ = low;
}

void speech_queue::enemy(bool shown, std::string_view name) {
  // Recorded even when fights are not spoken, so turning them on mid-fight announces only its end.
  if (shown == enemy_shown_) return;
  enemy_shown_ = shown;
  if (!settings_.fights) return;
  if (shown) announce(name.empty() ? std::string("Fight started") : "Fight started: " + std::string(name));
  else announce("Fight over");
}

void speech_queue::popup_opened(std::string_view name) {
  // No state kept: every call announces.
  if (settings_.popups) announce("Window " + std::string(name) + " opened");
}

void speech_queue::disconnected() {
  // Set whatever the setting, so the next connected() knows the link dropped.
  dropped_ = true;
  if (settings_.connection) announce("Disconnected");
}

void speech_queue::connected() {
  const bool again = dropped_;
  dropped_ = false;
  // The first connection, with no drop before it, is silent.
  if (again && settings_.connection) announce("Reconnected");
}

std::string speakable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The sequence's continuation bytes (the lead byte's count), or -1 for
    // a byte no UTF-8 sequence starts with.
    const int extra = c < 0x80                          ? 0
                      : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 1
                      : (c & 0xF0) == 0xE0              ? 2
                      : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 3
                                                        : -1;
    bool valid = extra >= 0;
    // A sequence cut off by the end of the bytes is invalid too.
    for (int k = 1; valid && k <= extra; ++k)
      valid = i + size_t(k) < bytes.size() && (static_cast<unsigned char>(bytes[i + size_t(k)]) & 0xC0) == 0x80;
    if (valid) {
      out.append(bytes.substr(i, size_t(extra) + 1));
      i += size_t(extra) + 1;
    } else {
      // An invalid byte is read as the Latin-1 code point of the same value: 0xE9 followed by a
      // space becomes C3 A9. Only this byte is converted; the ones after it are checked again on
      // their own, a stray continuation byte becoming Latin-1 as well.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

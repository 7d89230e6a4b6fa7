/*
 * Produces a repeatable stream of ANSI-coloured text lines and hands it out in byte-limited
 * slices, optionally paced to a fixed rate. bulk_line and rich_line advance a seed the caller
 * holds, so a given seed always yields the same lines. BulkText keeps its own seed and current
 * line, and take cuts that line across calls, drawing a new one only when it is used up.
 */
#include "bulk.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace demo {

namespace {

constexpr std::array<std::string_view, 24> words = {
    "the",   "moor",   "wolf",    "howls",  "under", "a",      "grey",   "sky",
    "you",   "strike", "swiftly", "with",   "your",  "sword",  "river",  "stone",
    "tower", "lantern", "flickers", "north", "market", "raven", "circles", "above"};

constexpr std::array<std::string_view, 16> rich_words = {
    "K\u00e4lteheim", "stra\u00dfe", "caf\u00e9",       "na\u00efve",  "\u00e5sen",  "\u0436\u0451\u043b\u0442\u044b\u0439",
    "\u6771\u306e\u5854",   "\u96e8",      "the",          "moor",         "wolf",         "\u00bfd\u00f3nde?",
    "\u2192north",  "\u00a7 12",   "\u2014 raven",   "circles"};

std::uint32_t next(std::uint32_t& seed) {
  // Linear congruential step, wrapping modulo 2^32; the low 8 bits are dropped because an LCG's
  // low bits repeat with short periods.
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

}  // namespace

std::string rich_line(std::uint32_t& seed) {
  std::string line;
  // 40..110, since next % 71 is 0..70.
  const std::size_t width = 40 + next(seed) % 71;
  const int runs = 2 + static_cast<int>(next(seed) % 4);
  // E.g. width 100 in 3 runs gives 33 per run; the word loop stops only once that is reached, so a
  // run can overshoot by one word.
  const std::size_t per_run = width / static_cast<std::size_t>(runs);
  for (int r = 0; r < runs; ++r) {
    const std::uint32_t pick = next(seed);
    // pick % 3 chooses the form: bold 256-colour, 24-bit colour, or basic foreground plus
    // background.
    if (pick % 3 == 0)
      line += "\x1b[0;1;38;5;" + std::to_string(pick / 3 % 256) + "m";
    else if (pick % 3 == 1)
      line += "\x1b[38;2;" + std::to_string(pick % 256) + ";" + std::to_string(pick / 7 % 256) + ";" +
              std::to_string(pick / 11 % 256) + "m";
    else
      line += "\x1b[0;3" + std::to_string(1 + pick / 3 % 7) + ";4" + std::to_string(pick / 5 % 8) + "m";
    std::size_t used = 0;
    while (used < per_run) {
      const std::string_view w = rich_words[next(seed) % rich_words.size()];
      line += w;
      line += ' ';
      // Counts bytes, not characters, so multi-byte UTF-8 words make rich lines look narrower than
      // width.
      used += w.size() + 1;
    }
  }
  line += "\x1b[m\r\n";
  return line;
}

std::string bulk_line(std::uint32_t& seed, bool rich) {
  if (rich) return rich_line(seed);
  std::string line;
  // Lines of 40..110 visible characters in two to five coloured runs, the
  // way room text, fights and channels look.
  const std::size_t width = 40 + next(seed) % 71;
  const int runs = 2 + static_cast<int>(next(seed) % 4);
  const std::size_t per_run = width / static_cast<std::size_t>(runs);
  for (int r = 0; r < runs; ++r) {
    const auto intensity = static_cast<Intensity>(next(seed) % 3);
    const Colour colour = all_colours[next(seed) % std::size(all_colours)];
    line += sgr_colour(colour, intensity);
    std::size_t used = 0;
    while (used < per_run) {
      const std::string_view w = words[next(seed) % words.size()];
      line += w;
      line += ' ';
      used += w.size() + 1;
    }
  }
  line += sgr_reset();
  line += "\r\n";
  return line;
}

BulkText::BulkText(std::size_t total, std::size_t bytes_per_second, Clock::time_point start, bool rich)
    : total_(total), rate_(bytes_per_second), start_(start), rich_(rich) {}

void BulkText::next_line() {
  line_ = bulk_line(seed_, rich_);
  line_used_ = 0;
}

std::string BulkText::take(Clock::time_point now, std::size_t max) {
  // Bytes left before total_; take never sends more than this, so sent_ stays at or below total_
  // and the subtraction cannot wrap.
  std::size_t allowed = total_ - sent_;
  if (rate_ > 0) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // E.g. 1000 bytes/s and 2.5 s after start gives 2500; a time before start counts as 0.
    const auto due = static_cast<std::size_t>(std::max(seconds, 0.0) * static_cast<double>(rate_));
    allowed = std::min(allowed, due > sent_ ? due - sent_ : 0);
  }
  allowed = std::min(allowed, max);
  std::string out;
  while (out.size() < allowed) {
    // A line cut off in the previous take is finished here before a new one is drawn.
    if (line_used_ >= line_.size()) next_line();
    const std::size_t n = std::min(line_.size() - line_used_, allowed - out.size());
    out.append(line_, line_used_, n);
    line_used_ += n;
  }
  sent_ += out.size();
  return out;
}

Clock::time_point BulkText::next_due() const {
  // start_ is already past, so a flooding stream is always due.
  if (rate_ == 0) return start_;
  // The next 4 KB: small enough to look like a steady stream.
  const double seconds = static_cast<double>(sent_ + 4096) / static_cast<double>(rate_);
  return start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace demo

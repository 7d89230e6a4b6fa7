// Bulk game text for measuring a client: a deterministic stream of
// ANSI-coloured lines (room descriptions, fights, chatter) that a
// connection sends either as fast as the client takes it (flood) or at a
// fixed rate (paced).  No sockets here: the poll loop asks how many bytes
// are due and takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol.h"

namespace demo {

class BulkText {
 public:
  // `total` bytes in all; `bytes_per_second` 0 sends as fast as the
  // socket accepts. `rich`: the lines of bulk_line's rich variant.
  BulkText(std::size_t total, std::size_t bytes_per_second, Clock::time_point start, bool rich = false);

  // Up to `max` bytes that are due at `now` (the pace allows them); a line
  // cut at the end of one take goes on in the next, and the stream ends
  // exactly at `total`.
  std::string take(Clock::time_point now, std::size_t max);
  bool done() const { return sent_ >= total_; }
  std::size_t sent() const { return sent_; }
  std::size_t total() const { return total_; }
  // When the next bytes fall due (now when flooding or behind).
  Clock::time_point next_due() const;

 private:
  void next_line();

  std::size_t total_;
  std::size_t rate_;
  Clock::time_point start_;
  std::size_t sent_ = 0;
  std::uint32_t seed_ = 12345;
  std::string line_;
  std::size_t line_used_ = 0;
  bool rich_ = false;
};

// One line of the stream, from a generator state (exposed for tests).
// `rich`: words in UTF-8 (accents, Cyrillic, wide CJK) and runs coloured
// with several parameters at once, 256 colours and 24-bit colours.
std::string bulk_line(std::uint32_t& seed, bool rich = false);

}  // namespace demo

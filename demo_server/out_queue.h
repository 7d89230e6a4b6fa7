// Per-session outgoing queue: pieces of wire bytes, each with a "not before"
// time, so that the poll loop can send a split tag in separate TCP writes
// without ever sleeping.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "protocol.h"

namespace demo {

class OutQueue {
 public:
  struct Timed {
    std::string bytes;
    Clock::time_point not_before;
  };

  // Queue a message behind everything already queued: each piece is due its
  // delay after the piece before it (and never before `now`).
  void push(const Message& m, Clock::time_point now);
  // Remove and return the bytes of every piece that is due at `now`; stops at
  // the first piece that is not due yet.
  std::string take_due(Clock::time_point now);
  // When the next piece becomes due; nothing when the queue is empty.
  std::optional<Clock::time_point> next_due() const;
  bool empty() const { return pieces_.empty(); }
  std::size_t bytes() const { return bytes_; }
  const std::deque<Timed>& pieces() const { return pieces_; }

 private:
  std::deque<Timed> pieces_;
  Clock::time_point last_{};
  std::size_t bytes_ = 0;
};

}  // namespace demo

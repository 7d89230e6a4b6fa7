/*
 * Keeps one session's outgoing bytes as pieces with due times: push chains each piece's time from
 * the last one queued, take_due drains the due front in order, and next_due tells the poll loop
 * when to wake.
 */
#include "out_queue.h"

#include <algorithm>

namespace demo {

void OutQueue::push(const Message& m, Clock::time_point now) {
  // An empty queue restarts the chain at now; otherwise a new piece never comes due before one
  // already queued.
  Clock::time_point t = pieces_.empty() ? now : std::max(now, last_);
  for (const Piece& p : m.pieces()) {
    t += p.delay;
    if (p.bytes.empty()) continue;  // a pause with nothing after it yet
    bytes_ += p.bytes.size();
    pieces_.push_back(Timed{p.bytes, t});
    last_ = t;
  }
}

std::string OutQueue::take_due(Clock::time_point now) {
  std::string out;
  while (!pieces_.empty() && pieces_.front().not_before <= now) {
    out += pieces_.front().bytes;
    bytes_ -= pieces_.front().bytes.size();
    pieces_.pop_front();
  }
  return out;
}

std::optional<Clock::time_point> OutQueue::next_due() const {
  if (pieces_.empty()) return std::nullopt;
  return pieces_.front().not_before;
}

}  // namespace demo

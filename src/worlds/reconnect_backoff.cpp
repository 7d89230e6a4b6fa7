/*
 * Counts down to each reconnect attempt with a delay that doubles per countdown, capped at
 * longest_delay_s, until reset; the caller supplies every time point.
 */
#include "worlds/reconnect_backoff.h"

#include <algorithm>

#include "common/words.h"

void reconnect_backoff::start(clock::time_point now) {
  // The countdown uses the delay prepared earlier: 2, 4, 8, 16, 32, then 60 once doubling passes
  // the cap.
  delay_s_ = next_delay_s_;
  next_delay_s_ = std::min(2 * next_delay_s_, longest_delay_s);
  due_ = now + std::chrono::seconds(delay_s_);
  counting_ = true;
}

int reconnect_backoff::seconds_left(clock::time_point now) const {
  if (!counting_ || now >= due_) return 0;
  // Rounded up, so 1.2 s left shows as 2.
  return int(std::chrono::ceil<std::chrono::seconds>(due_ - now).count());
}

void reconnect_backoff::attempt_begins() {
  counting_ = false;
  ++attempts_;
}

void reconnect_backoff::reset() {
  counting_ = false;
  delay_s_ = 0;
  next_delay_s_ = first_delay_s;
  attempts_ = 0;
}

bool asks_game_to_close(std::string_view line) {
  return word_match(line, "quit") && !word_match(next_word(line), "-check");
}

// When to try again after the connection dropped without the player asking:
// after 2 seconds, then 4, 8, ... and never more than a minute apart, so a
// server that is down is not hammered and one that comes back is found soon.
// Only a login proves the way back works: until one, every drop and every
// failed attempt waits longer than the one before. No clock of its own: the
// caller says what time it is (a test its own time).
#pragma once

#include <chrono>
#include <string_view>

class reconnect_backoff {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr int first_delay_s = 2;
  static constexpr int longest_delay_s = 60;

  // A countdown starts (after a drop, or after an attempt that failed) with
  // the current delay; the next one will wait twice as long, up to the cap.
  void start(clock::time_point now);
  bool counting() const { return counting_; }
  // Whole seconds until the attempt, rounded up; 0 once it is due.
  int seconds_left(clock::time_point now) const;
  bool due(clock::time_point now) const { return counting_ && now >= due_; }
  // The countdown ran out; the attempt it waited for begins.
  void attempt_begins();
  // The delay of the countdown running now (or of the last one).
  int delay_s() const { return delay_s_; }
  // Attempts made since the last reset.
  int attempts() const { return attempts_; }
  // A login, or the player took over: the next drop waits the first delay.
  void reset();

 private:
  bool counting_ = false;
  int delay_s_ = 0;
  int next_delay_s_ = first_delay_s;
  int attempts_ = 0;
  clock::time_point due_{};
};

// Whether a line sent to the game asks it to end the session (the game's
// "quit", as the Logoff buttons send it), so the close that follows is the
// player's own. "quit -check" only asks whether leaving is safe.
bool asks_game_to_close(std::string_view line);

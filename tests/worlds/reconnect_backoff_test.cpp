/*
 * Tests the reconnect countdown. start arms a countdown from a given time, and delay_s and
 * seconds_left report it. due turns true once the time has run out, and attempt_begins stops the
 * countdown and counts an attempt. reset clears that count, so the next delay starts from the
 * bottom again. A last test checks which command lines asks_game_to_close accepts.
 */
#include "worlds/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using clock = reconnect_backoff::clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
}  // namespace

// Each countdown waits twice the one before, up to a minute, until a login.
TEST(reconnect_backoff, DelaysDoubleUpToAMinuteAndALoginStartsAgain) {
  reconnect_backoff b;
  // Time starts at the clock's epoch and is moved on by hand, so no test waits on the real clock.
  clock::time_point now{};
  std::vector<int> delays;
  for (int i = 0; i < 8; ++i) {
    b.start(now);
    delays.push_back(b.delay_s());
    EXPECT_EQ(b.seconds_left(now), b.delay_s());
    // Advancing by exactly the delay lands on the countdown's end, which the second test shows is
    // already due.
    now += seconds(b.delay_s());
    EXPECT_TRUE(b.due(now));
    b.attempt_begins();
    EXPECT_FALSE(b.counting());
  }
  // The delay doubles from 2 to 32; the next doubling, 64, would pass 60, so every later delay
  // stays at 60.
  EXPECT_EQ(delays, (std::vector<int>{2, 4, 8, 16, 32, 60, 60, 60}));
  EXPECT_EQ(b.attempts(), 8);
  b.reset();
  b.start(now);
  EXPECT_EQ(b.delay_s(), 2);
  EXPECT_EQ(b.attempts(), 0);
}

TEST(reconnect_backoff, CountdownRoundsUpAndIsDueOnlyAtItsEnd) {
  reconnect_backoff b;
  const clock::time_point t0{};
  EXPECT_FALSE(b.due(t0)) << "nothing is due before a countdown";
  b.start(t0);
  struct row {
    milliseconds after;
    int left;
    bool due;
  };
  for (const row& r : {row{milliseconds(0), 2, false}, row{milliseconds(1), 2, false}, row{milliseconds(1000), 1, false},
                       row{milliseconds(1999), 1, false}, row{milliseconds(2000), 0, true},
                       row{milliseconds(5000), 0, true}}) {
    EXPECT_EQ(b.seconds_left(t0 + r.after), r.left) << r.after.count();
    EXPECT_EQ(b.due(t0 + r.after), r.due) << r.after.count();
  }
  b.reset();
  EXPECT_FALSE(b.counting());
  EXPECT_FALSE(b.due(t0 + seconds(5))) << "a stopped countdown is never due";
}

TEST(reconnect_backoff, OnlyTheGamesQuitAsksToClose) {
  struct row {
    const char* line;
    bool closes;
  };
  for (const row& r : {row{"quit", true}, row{"QUIT", true}, row{"quit -f", true}, row{"quit -check", false},
                       row{"quitter", false}, row{"say quit", false}, row{"", false}, row{"q", false}})
    EXPECT_EQ(asks_game_to_close(r.line), r.closes) << r.line;
}

/*
 * Tests the status bar model: a ping average over the last four samples and its padded text, the
 * five condition flags read from an icons payload, the left-to-right layout of sky, time, ping and
 * scroll lock, and hit testing with the tooltip for each spot.
 */
#include "panels/status_bar_model.h"

#include <gtest/gtest.h>

#include "buttons/fixed_pitch.h"

TEST(StatusBar, PingAverageOfTheLastFour) {
  ping_samples p;
  EXPECT_EQ(p.count(), 0);
  const int samples[] = {100, 200, 300, 400, 500};
  // The fifth average is (200 + 300 + 400 + 500) / 4 = 350.
  const int averages[] = {100, 150, 200, 250, 350};  // the fifth replaces the 100
  for (int i = 0; i < 5; ++i) {
    p.add(samples[i]);
    EXPECT_EQ(p.average(), averages[i]) << i;
  }
  EXPECT_EQ(p.count(), 4);
  // The number is padded to five places, and longer numbers widen the text.
  EXPECT_EQ(ping_text(200), "  200 ms");
  EXPECT_EQ(ping_text(123456), "123456 ms");
  p.clear();
  EXPECT_EQ(p.count(), 0);
  EXPECT_EQ(p.average(), 0);
}

TEST(StatusBar, IconsPayloads) {
  using icons = std::array<bool, 5>;
  struct icon_case {
    std::string_view payload;
    icons shown;
  };
  const icon_case cases[] = {
      {"101", {true, false, true, false, false}},
      {"11111", {true, true, true, true, true}},
      {"0000011111", {false, false, false, false, false}},
      {"", {}},
      {"2 1x1", {false, false, true, false, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_icons(c.payload), c.shown) << c.payload;
}

TEST(StatusBar, LayoutWideAndNarrow) {
  // "00000 ms" and "00:00 pm" are 56 pixels in the fixed pitch.
  const auto m = fixed_pitch();
  status_bar_geometry wide;
  wide.text_y = 4;
  // The sky starts at x 100 and ends 10 before the time. Each text is 56 wide with 10 between, and
  // the lock is 21 wide.
  wide.lock_x = 779, wide.right_end = 800;
  wide.ping_right = 769, wide.ping_x = 713;
  wide.time_right = 703, wide.time_x = 647;
  wide.sky_width = 537, wide.sky_height = 19;
  EXPECT_EQ(layout_status_bar(800, 21, m), wide);
  // Too narrow: the sky keeps 21 pixels and the rest runs off the right.
  status_bar_geometry narrow;
  narrow.text_y = 4;
  // Counting from the sky's end at 121: the time runs from 131 to 187, the ping from 197 to 253
  // and the lock from 263 to 284.
  narrow.time_x = 131, narrow.time_right = 187;
  narrow.ping_x = 197, narrow.ping_right = 253;
  narrow.lock_x = 263, narrow.right_end = 284;
  narrow.sky_width = 21, narrow.sky_height = 19;
  EXPECT_EQ(layout_status_bar(200, 21, m), narrow);
}

TEST(StatusBar, WhatTheMouseIsOver) {
  const auto g = layout_status_bar(800, 21, fixed_pitch());
  const std::array<bool, 5> shown{true, false, true, false, false};
  struct hit_case {
    int x;
    bool following;
    status_bar_hit hit;
    std::optional<std::string_view> tip;
  };
  // Icons start at x 2 and sit 18 apart, so x 20 begins slot 1, and condition_icon_x(4) is 2 + 4 *
  // 18 = 74.
  const hit_case cases[] = {
      {2, true, {status_bar_spot::icon, 0}, "You are not wielding anything."},
      {19, true, {status_bar_spot::icon, 0}, "You are not wielding anything."},
      {20, true, {status_bar_spot::icon, 1}, std::nullopt},  // a hidden icon's slot
      {40, true, {status_bar_spot::icon, 2}, "Spell 'burning hands'"},
      {400, true, {}, std::nullopt},
      {713, true, {status_bar_spot::ping}, "This is the round trip server ping time.\nValues above 500 ms indicate network lag."},
      {703, true, {status_bar_spot::time}, "This is the in-game time of day."},
      {790, true, {}, std::nullopt},
      {790, false, {status_bar_spot::scroll_lock}, "Scrolling is locked (click to unlock)."},
  };
  // x 790 hits the lock only when not following. x 713 and 703 show that both ends of a text
  // count.
  for (const auto& c : cases) {
    const auto hit = status_bar_hit_test(g, c.x, c.following);
    EXPECT_EQ(hit, c.hit) << c.x;
    EXPECT_EQ(status_bar_tooltip(hit, shown), c.tip) << c.x;
  }
  EXPECT_EQ(condition_tooltip(4), "Spell 'sickening touch'");
  EXPECT_EQ(condition_icon_x(4), 74);
}

/*
 * Tests scroll_model against a real text_store. The fixture fills the store with numbered lines on
 * a panel a chosen number of lines tall, then resets the model to the end. A recorder stands in
 * for scroll_events: it counts repaints and changes in following, and it keeps the last scroll-bar
 * position, thumb and range. In a normal view, view_line is the bottom visible line, so the bar
 * position works out to view_line minus the visible count.
 */
#include "display/scroll_model.h"

#include <gtest/gtest.h>

#include <string>

#include "display/text_store.h"

namespace {

struct recorder : scroll_events {
  void repaint() override { ++repaints; }
  void set_scroll_bar(int p, int t, int r) override {
    position = p;
    thumb = t;
    range = r;
  }
  void following_changed() override { ++changes; }
  // The value -99 marks a bar value that set_scroll_bar never wrote.
  int repaints = 0, changes = 0, position = -99, thumb = -99, range = -99;
};

// A store of `lines` short lines with `visible` lines on screen.
struct scroll_fixture : ::testing::Test {
  // A line height of 10 and a panel height of visible*10 give exactly `visible` lines. Every
  // appended line ends in a newline, so last_line() equals `lines`, which is the open empty line.
  // reset_to_end comes last so the view starts at the newest line.
  void fill(int lines, int visible, bool top_anchored = false) {
    std::array<int, 256> widths{};
    widths.fill(8);
    store.set_metrics(widths, 10);
    store.set_panel_size(800, visible * 10);
    store.top_anchored = top_anchored;
    for (int i = 0; i < lines; ++i) store.append_text("line " + std::to_string(i) + "\n");
    model.reset_to_end();
  }
  text_store store;
  recorder events;
  // Declared after store and events, so both exist before the model is built on them.
  scroll_model model{store, events};
};

}  // namespace

// Half of 5 visible lines is 2 by integer division, so page_up moves from 100 to 98. The position
// is then 98 - 5 = 93 and the thumb equals the visible count.
TEST_F(scroll_fixture, PageUpWhileFollowingHoldsAndMovesHalfAPage) {
  fill(100, 5);  // lines 0..99 plus the open line 100
  ASSERT_EQ(store.last_line(), 100);
  EXPECT_EQ(store.view_line, 100);
  model.hold();
  model.page_up();
  EXPECT_FALSE(model.following());
  EXPECT_TRUE(store.held);
  EXPECT_EQ(store.view_line, 98);
  EXPECT_EQ(events.position, 98 - 5);
  EXPECT_EQ(events.thumb, 5);
  EXPECT_EQ(events.range, 100);
}

// A held view ignores appended lines. Scrolling past the end clamps to last_line(), resumes
// following and clears store.held.
TEST_F(scroll_fixture, HeldViewStaysWhileTextArrivesAndFollowsAgainAtTheEnd) {
  fill(100, 5);
  model.hold();
  model.line_up(2);
  EXPECT_EQ(store.view_line, 98);
  store.append_text("more\nand more\n");
  EXPECT_EQ(store.view_line, 98) << "new lines do not move a held view";
  model.scroll_by(1000);
  EXPECT_TRUE(model.following());
  EXPECT_FALSE(store.held);
  EXPECT_EQ(store.view_line, store.last_line());
}

// With 10 visible lines, half a page is 5. line_up(3) goes from 100 to 97, line_up(50) is capped
// at 5 and goes to 92, and line_down(0) is raised to 1 and goes to 93.
TEST_F(scroll_fixture, LineStepsAreCappedByHalfAPageAndAtLeastOne) {
  fill(100, 10);
  model.hold();
  model.line_up(3);
  EXPECT_EQ(store.view_line, 97);
  model.line_up(50);  // half page is 5
  EXPECT_EQ(store.view_line, 92);
  model.line_down(0);
  EXPECT_EQ(store.view_line, 93);
}

TEST_F(scroll_fixture, PageOfOneLineStillMovesOneLine) {
  fill(100, 1);  // half a page is 0 lines
  model.hold();
  model.page_up();
  EXPECT_EQ(store.view_line, 99);
}

TEST_F(scroll_fixture, ScrollingNeverGoesAboveTheFirstPage) {
  fill(100, 5);
  model.hold();
  model.scroll_by(-1000);
  EXPECT_EQ(model.scroll_position(), 4);
  EXPECT_EQ(store.view_line, 4);
}

// The bar position plus 5 visible lines gives view_line 55, and the view holds. Position 95 is
// last_line minus visible, the bottom, so following resumes.
TEST_F(scroll_fixture, ScrollBarThumbHoldsOrFollows) {
  fill(100, 5);
  model.scroll_to_position(50);
  EXPECT_FALSE(model.following());
  EXPECT_EQ(store.view_line, 55);
  model.scroll_to_position(95);  // the thumb at the bottom
  EXPECT_TRUE(model.following());
}

// After never_hold, hold() does nothing and the model still follows while it moves: 100 - 10 = 90,
// and position 20 + 5 = 25.
TEST_F(scroll_fixture, NotLockableDisplayMovesButNeverHolds) {
  fill(100, 5);
  model.never_hold();
  model.hold();
  EXPECT_TRUE(model.following());
  model.scroll_by(-10);
  EXPECT_TRUE(model.following());
  EXPECT_EQ(store.view_line, 90);
  model.scroll_to_position(20);
  EXPECT_TRUE(model.following());
  EXPECT_EQ(store.view_line, 25);
}

// In a top-anchored view, view_line is the top line and stays 0 as text arrives. The range adds
// the visible count plus one to last_line().
TEST_F(scroll_fixture, TopAnchoredViewKeepsItsFirstLine) {
  fill(3, 10, true);
  model.set_view_line(0);
  store.append_text("later\n");
  EXPECT_EQ(store.view_line, 0) << "text added to a top-anchored view does not move it";
  model.update_scroll_bar();
  EXPECT_EQ(events.range, store.last_line() + 10 + 1);
  EXPECT_EQ(events.position, 0);
}

// restore_position(40) sets view_line to 40 + 5 and reports 40 to the bar.
TEST_F(scroll_fixture, RestorePositionPutsTheViewBackWhereTheBarStood) {
  fill(100, 5);
  model.restore_position(40);
  EXPECT_EQ(store.view_line, 45);
  EXPECT_EQ(events.position, 40);
}

// Showing a found line: the view holds and moves only when the line is out
// of view, putting it in the middle; near the newest lines it stays at the
// end, still held.
TEST_F(scroll_fixture, RevealLineHoldsAndBringsTheLineIntoView) {
  struct step {
    int line;
    int view_after;
  };
  fill(100, 10);  // lines 0..99 and the open line 100; in view: 91..100
  for (const step& s : {step{95, 100}, step{40, 45}, step{36, 45}, step{2, 9}, step{99, 100}}) {
    model.reveal_line(s.line);
    EXPECT_EQ(store.view_line, s.view_after) << "line " << s.line;
    EXPECT_FALSE(model.following()) << "line " << s.line;
    EXPECT_EQ(events.position, store.view_line - 10);
  }
}

// Here view_line is the top line. Revealing 50 puts it in the middle of 45..54, and 48 is already
// inside that range, so the view does not move.
TEST_F(scroll_fixture, RevealLineInATopAnchoredDisplayMovesItsTopLine) {
  fill(100, 10, true);
  model.never_hold();
  model.scroll_to_position(0);
  model.reveal_line(50);
  EXPECT_EQ(store.view_line, 45);
  EXPECT_TRUE(model.following()) << "a popup's display is never held";
  model.reveal_line(48);
  EXPECT_EQ(store.view_line, 45);
}

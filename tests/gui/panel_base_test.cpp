// The panel base: back buffer sizing, the tick list and the focus rule, on
// real wx windows.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <vector>

#include "app/kest_mw.h"
#include "config/preferences.h"
#include "input/kest_input_window.h"
#include "display/kest_ansi_display.h"
#include "display/kest_embedded_window.h"
#include "gui/gui_support.h"
#include "support/loopback.h"

namespace {

// A panel that records what the base asks of it.
class probe_panel : public kest_embedded_window {
 public:
  // order, when given, collects id on every tick. ticks is how many ticks the panel runs before
  // reporting that it is done.
  explicit probe_panel(wxWindow* parent, std::vector<int>* order = nullptr, int id = 0, int ticks = 0)
      : kest_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(30, 20), 0, "probe"),
        order_(order), id_(id), ticks_left_(ticks) {}
  // Each layout call records whether the base reported a size change.
  void layout(bool size_changed) override { layouts.push_back(size_changed); }
  void draw(wxDC& dc) override {
    ++draws;
    dc.SetBackground(*wxGREEN_BRUSH);
    dc.Clear();
  }
  // The panel returns true while ticks remain. With ticks = 3 the calls return true, true, then
  // false, and the false drops it from the list.
  bool tick(int) override {
    if (order_) order_->push_back(id_);
    return --ticks_left_ > 0;
  }
  // This makes the base's protected countdown step callable from the tests.
  bool countdown(int elapsed) { return countdown_tick(elapsed); }

  std::vector<bool> layouts;
  int draws = 0;

 private:
  std::vector<int>* order_;
  int id_;
  int ticks_left_;
};

// Each test gets a fresh shown ticking_frame. TearDown destroys it and waits, which also takes the
// probe panels created as its children.
class panel_test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new ticking_frame("panels", wxSize(300, 200));
    frame->Show();
  }
  void TearDown() override {
    EXPECT_TRUE(destroy_and_wait(frame));
  }
  ticking_frame* frame = nullptr;
};

}  // namespace

TEST_F(panel_test, ResizeRecreatesTheBufferOnlyWhenTheSizeChanges) {
  auto* p = new probe_panel(frame);
  // A zero size is clamped to 1 × 1, and the first sizing reports a change.
  p->resize_panel(0, 0);
  EXPECT_EQ(p->GetSize(), wxSize(1, 1));
  EXPECT_EQ(p->back_buffer().GetSize(), wxSize(1, 1));
  ASSERT_EQ(p->layouts.size(), 1u);
  EXPECT_TRUE(p->layouts.back());
  // A negative width clamps to 1 × 1 as well, which matches the current size, so layout gets
  // false.
  p->resize_panel(-5, 1);
  EXPECT_FALSE(p->layouts.back()) << "already 1 x 1";
  p->place_panel(10, 20, 40, 30);
  EXPECT_TRUE(p->layouts.back());
  EXPECT_EQ(p->GetPosition(), wxPoint(10, 20));
  EXPECT_EQ(p->back_buffer().GetSize(), wxSize(40, 30));
  p->resize_panel(40, 30);
  EXPECT_FALSE(p->layouts.back());
  EXPECT_EQ(p->GetPosition(), wxPoint(10, 20)) << "resize keeps the position";
}

TEST_F(panel_test, HiddenPanelDrawsNothing) {
  auto* p = new probe_panel(frame);
  // redraw_now calls draw synchronously, but only while the panel is shown.
  p->redraw_now();
  EXPECT_EQ(p->draws, 1);
  p->Hide();
  p->redraw_now();
  EXPECT_EQ(p->draws, 1);
}

TEST_F(panel_test, TickListRunsNewestFirstAndDropsOnlyFinishedPanels) {
  std::vector<int> order;
  auto* a = new probe_panel(frame, &order, 1, 3);
  auto* b = new probe_panel(frame, &order, 2, 1);
  auto* c = new probe_panel(frame, &order, 3, 2);
  a->start_ticking();
  b->start_ticking();
  c->start_ticking();
  c->start_ticking();  // already there: no second entry
  // The list runs newest first: c, then b, then a. b had one tick, returns false and leaves the
  // list. Starting c twice did not make it run twice.
  frame->ticks().tick_all(20);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  EXPECT_FALSE(b->on_tick_list());
  order.clear();
  // c's second tick returns false, so only a remains after this round.
  frame->ticks().tick_all(20);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
  order.clear();
  frame->ticks().tick_all(20);
  EXPECT_EQ(order, (std::vector<int>{1}));
  EXPECT_FALSE(a->on_tick_list());
}

// Each host drives its own panels: those inside it and those in a window
// floating on it, never another host's. A host that goes first lets its
// panels go, which then leave nothing behind when they are destroyed.
TEST_F(panel_test, PanelsTickOnTheListOfTheirHost) {
  std::vector<int> order;
  auto* floating = new wxFrame(frame, wxID_ANY, "floating");
  auto* other = new ticking_frame("other", wxSize(100, 100));
  auto* mine = new probe_panel(frame, &order, 1, 100);
  auto* on_float = new probe_panel(floating, &order, 2, 100);
  auto* theirs = new probe_panel(other, &order, 3, 100);
  int wakes = 0;
  // The wake callback fires only when this host's list goes from empty to non-empty, so it fires
  // once for the two panels that join it.
  frame->ticks().set_wake([&] { ++wakes; });
  mine->start_ticking();
  on_float->start_ticking();
  theirs->start_ticking();
  EXPECT_EQ(wakes, 1) << "woken when the first panel joined";
  frame->ticks().tick_all(20);
  // The panel on the floating child frame ticks on frame's list, and it comes first because it
  // joined after mine.
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  ASSERT_TRUE(other->ticks().ticking());
  other->ticks().tick_all(20);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));

  auto* lone = new wxFrame(nullptr, wxID_ANY, "no host");
  auto* alone = new probe_panel(lone, &order, 4, 100);
  alone->start_ticking();
  EXPECT_FALSE(alone->on_tick_list()) << "no host among its parents";
  delete lone;

  // Deleting the other host also destroys theirs, and the order gains no further entry.
  delete other;
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  // The callback captures the local wakes, so it is cleared before that variable goes out of
  // scope.
  frame->ticks().set_wake(nullptr);
}

TEST_F(panel_test, PanelDestroyedWhileTickingLeavesTheList) {
  std::vector<int> order;
  auto* a = new probe_panel(frame, &order, 1, 100);
  auto* b = new probe_panel(frame, &order, 2, 100);
  a->start_ticking();
  b->start_ticking();
  // Destroying b takes it off the list, so tick_all never calls into a freed panel.
  delete b;
  frame->ticks().tick_all(20);
  EXPECT_EQ(order, (std::vector<int>{1}));
  delete a;
  frame->ticks().tick_all(20);
  EXPECT_EQ(order, (std::vector<int>{1}));
}

TEST_F(panel_test, CountdownTakesOneStepPerTickAndOnlyLengthens) {
  auto* p = new probe_panel(frame);
  p->start_countdown(20, 15);
  EXPECT_EQ(p->steps_left(), 20);
  EXPECT_TRUE(p->on_tick_list());
  // A shorter request is ignored while a longer countdown is running.
  p->start_countdown(15, 15);
  EXPECT_EQ(p->steps_left(), 20) << "a longer countdown is running";
  // With 15 ms steps, each 20 ms tick takes one step, so 16 ticks bring 20 steps down to 4.
  for (int i = 0; i < 16; ++i) p->countdown(20);
  EXPECT_EQ(p->steps_left(), 4);
  // 15 is more than the 4 steps left, so this request does lengthen the countdown.
  p->start_countdown(15, 15);
  EXPECT_EQ(p->steps_left(), 15);
  // The count starts at 1 because the final call, which returns false, also took a step.
  int ticks = 1;
  while (p->countdown(20)) ++ticks;
  EXPECT_EQ(ticks, 15) << "with 20 ms ticks and 15 ms steps every tick is one step";
  // 200 ms steps take ten ticks each, carrying the remainder.
  p->start_countdown(2, 200);
  int slow = 1;
  while (p->countdown(20)) ++slow;
  EXPECT_EQ(slow, 20);
}

TEST(focus_rule, DisplayClickEndsOnTheInputLineButScrollBarKeepsIt) {
  // The frame is pointed at a refusing port, so it reaches no live server.
  setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(refused_port())).c_str(), 1);
  preferences prefs;
  prefs.system_audio_enable = 0;
  auto* mw = new kest_mw(prefs, "Varnholm", wxPoint(0, 0), wxSize(984, 728));
  mw->Show();
  ASSERT_TRUE(pump_until([&] { return mw->IsShownOnScreen(); }));
  ASSERT_TRUE(display_caught_up());
  // A redirect from the display's text returns true and moves the focus to the input line or one
  // of its children.
  EXPECT_TRUE(redirect_focus(mw->main_window()->text));
  auto on_input = [&] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == mw->input() || focus->GetParent() == mw->input());
  };
  EXPECT_TRUE(pump_until(on_input)) << "the focus ends on the input line";
  // The scroll bar and a null window are not redirected, so the scroll bar can keep the focus.
  EXPECT_FALSE(redirect_focus(mw->main_window()->scroll_bar));
  EXPECT_FALSE(redirect_focus(nullptr));
  EXPECT_TRUE(destroy_and_wait(mw));
  unsetenv("VARNHOLM_SERVER");
}

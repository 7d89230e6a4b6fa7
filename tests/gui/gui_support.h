// Helpers for tests that drive real wx windows under Xvfb.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>

#include "display/kest_ansi_display.h"

#include <chrono>
#include <initializer_list>
#include <thread>
#include <vector>

// A bare top-level window that hosts the tick list of the panels in it, as
// the main frame does; a test advances the ticks by hand.
class ticking_frame : public wxFrame, public tick_host {
 public:
  ticking_frame(const wxString& title, const wxSize& size)
      : wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), size) {}
  tick_list& ticks() override { return ticks_; }

 private:
  tick_list ticks_;
};

// Runs the event loop (timers included) until `done` holds or `timeout_ms`
// passed. Returns whether `done` held.
template <typename F>
bool pump_until(F done, int timeout_ms = 3000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void pump_for(int ms) {
  pump_until([] { return false; }, ms);
}

// Returns once the X server has handled every request this program made so
// far; the events they caused are then queued for the toolkit.
void x_round_trip();

// Whether the toolkit has events ready to handle (the tests run no main
// loop of their own, so a loop is asked that is not running).
inline bool toolkit_events_pending() {
  if (wxEventLoopBase* running = wxEventLoopBase::GetActive()) return running->Pending();
  wxGUIEventLoop idle;
  return idle.Pending();
}

// Whether a drawn panel in `w` or below it waits to draw its next frame.
inline bool frame_waiting_in(wxWindow* w) {
  if (auto* panel = dynamic_cast<kest_embedded_window*>(w); panel && panel->frame_waiting()) return true;
  for (wxWindow* child : w->GetChildren())
    if (frame_waiting_in(child)) return true;
  return false;
}

// Waits until the toolkit has run one whole drawing cycle in each top-level
// window on screen: a pixel is invalidated and its paint awaited. The cycle
// lays out the child windows before it paints, so the sizes and places
// asked of them are then in force on the screen too.
inline bool drawing_cycle_done(int timeout_ms) {
  struct paints : wxEventFilter {
    std::vector<wxObject*> waiting;
    int FilterEvent(wxEvent& event) override {
      if (event.GetEventType() == wxEVT_PAINT) std::erase(waiting, event.GetEventObject());
      return Event_Skip;
    }
  } seen;
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShownOnScreen() && !wxTheApp->IsScheduledForDestruction(top)) {
      seen.waiting.push_back(top);
      top->RefreshRect(wxRect(0, 0, 1, 1));
    }
  wxEvtHandler::AddFilter(&seen);
  const bool painted = pump_until([&] { return seen.waiting.empty(); }, timeout_ms);
  wxEvtHandler::RemoveFilter(&seen);
  return painted;
}

// Waits until the window system has caught up with everything asked of it:
// the X server has handled every request, the toolkit every event that came
// of them and every event queued inside the program, each window has laid
// out its children and painted what was invalidated, and no drawn panel
// waits to draw its next frame. Fails after a generous limit.
inline bool display_caught_up(int timeout_ms = 5000) {
  auto quiet = [] {
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown()) top->Update();
    x_round_trip();
    if (toolkit_events_pending() || wxTheApp->HasPendingEvents()) return false;
    for (wxWindow* top : wxTopLevelWindows)
      if (frame_waiting_in(top)) return false;
    return true;
  };
  return pump_until(quiet, timeout_ms) && drawing_cycle_done(timeout_ms) && pump_until(quiet, timeout_ms);
}

// Destroys a top-level window and returns once it is gone: the toolkit
// deletes it when the loop next idles.
inline bool destroy_and_wait(wxWindow* w) {
  w->Destroy();
  return pump_until([&] { return !wxTheApp->IsScheduledForDestruction(w); });
}

// Counts the toolkit's events of the given types as they are handled,
// whichever window they go to: the "handled" signal for simulated input.
// The count goes up as an event is dispatched, so once pump_until sees it
// the handlers have run.
class handled_events : public wxEventFilter {
 public:
  handled_events(std::initializer_list<wxEventType> types) : types_(types) { wxEvtHandler::AddFilter(this); }
  ~handled_events() override { wxEvtHandler::RemoveFilter(this); }
  handled_events(const handled_events&) = delete;
  handled_events& operator=(const handled_events&) = delete;

  int FilterEvent(wxEvent& event) override {
    for (const wxEventType type : types_)
      if (event.GetEventType() == type) ++count_;
    return Event_Skip;
  }
  int count() const { return count_; }
  // Waits until `n` of them were handled in all.
  bool wait_for(int n = 1, int timeout_ms = 5000) {
    return pump_until([&] { return count_ >= n; }, timeout_ms);
  }

 private:
  std::vector<wxEventType> types_;
  int count_ = 0;
};

// Moves the pointer to `screen` and returns once the toolkit has handled the
// move (at once when the pointer is there already: no event comes then).
inline bool move_pointer(wxUIActionSimulator& sim, wxPoint screen) {
  if (wxGetMousePosition() == screen) return true;
  handled_events moved({wxEVT_MOTION});
  sim.MouseMove(screen);
  return pump_until([&] { return moved.count() > 0 && wxGetMousePosition() == screen; }, 5000);
}

// Presses a mouse button and returns once the toolkit has handled the press
// (a second press soon after the first comes as a double click).
inline bool press_pointer(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT) {
  handled_events pressed({wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN, wxEVT_LEFT_DCLICK,
                          wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DCLICK});
  sim.MouseDown(button);
  return pressed.wait_for();
}

// Lets go of a mouse button and returns once the toolkit has handled the
// release and whatever it queued in turn.
inline bool release_pointer(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT) {
  handled_events released({wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP});
  sim.MouseUp(button);
  return released.wait_for() && display_caught_up();
}

// A press and release where the pointer is, handled as above.
inline bool click_pointer(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT) {
  return press_pointer(sim, button) && release_pointer(sim, button);
}

// What the screen shows of a window's client area, read through the window
// itself (GTK 3's screen DC can hand back an outdated picture).
inline wxImage on_screen(wxWindow* w) {
  const wxSize size = w->GetClientSize();
  wxBitmap shot(size.x, size.y, 24);
  {
    wxMemoryDC mem(shot);
    wxClientDC client(w);
    mem.Blit(0, 0, size.x, size.y, &client, 0, 0);
  }
  return shot.ConvertToImage();
}

// Waits until the window system has caught up with every show and hide asked
// for so far: a window shown after them is on screen only once their map and
// unmap notices have come in, as the server answers in order. The marker for
// tests that a window does NOT appear.
inline bool window_system_caught_up() {
  wxFrame* probe = new wxFrame(nullptr, wxID_ANY, "probe", wxPoint(0, 0), wxSize(8, 8));
  probe->Show();
  const bool mapped = pump_until([&] { return probe->IsShownOnScreen(); });
  probe->Destroy();
  pump_for(0);
  return mapped;
}

// Presses the left button at `at` in a window's client area (its middle by
// default) and lets go there, each step handled by the toolkit before the
// next as a hand would.
inline void click_at(wxWindow* w, wxPoint at = wxDefaultPosition) {
  if (at == wxDefaultPosition) at = wxPoint(w->GetSize().x / 2, w->GetSize().y / 2);
  EXPECT_TRUE(display_caught_up()) << "a hand clicks only what is on screen";
  wxUIActionSimulator sim;
  EXPECT_TRUE(move_pointer(sim, w->ClientToScreen(at)));
  EXPECT_TRUE(click_pointer(sim));
}

// How many pixels of a panel's back buffer have exactly this colour.
inline int count_pixels(const wxBitmap& bitmap, const wxColour& colour) {
  const wxImage image = bitmap.ConvertToImage();
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
          image.GetBlue(x, y) == colour.Blue())
        ++n;
  return n;
}

// Everything a display has recorded since it was last cleared.
inline std::string recorded_text(kest_ansi_display& display) {
  display.core.commit_run();
  std::string out;
  display.core.for_each_run([&](const render_run& run) { out.append(run.text); });
  return out;
}

// Process-wide state a test changes for its own length; the destructor puts
// it back even when an assertion ends the test early.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

template <typename T>
class scoped_value {
 public:
  scoped_value(T& target, T value) : target_(target), old_(target) { target_ = value; }
  ~scoped_value() { target_ = old_; }
  scoped_value(const scoped_value&) = delete;
  scoped_value& operator=(const scoped_value&) = delete;

 private:
  T& target_;
  T old_;
};

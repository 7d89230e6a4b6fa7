// Helpers for tests that drive real wx windows under Xvfb.
#pragma once

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>

#include "display/kest_ansi_display.h"

#include <chrono>
#include <thread>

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
// default) and lets go there, giving the toolkit time between the steps as a
// hand would.
inline void click_at(wxWindow* w, wxPoint at = wxDefaultPosition) {
  if (at == wxDefaultPosition) at = wxPoint(w->GetSize().x / 2, w->GetSize().y / 2);
  wxUIActionSimulator sim;
  sim.MouseMove(w->ClientToScreen(at));
  pump_for(60);
  sim.MouseDown();
  pump_for(60);
  sim.MouseUp();
  pump_for(60);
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

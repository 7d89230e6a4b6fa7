// A one-shot timer on the main loop for work that streams (the socket read
// paced to the view's frames). On GTK it is a plain GLib time-out: a wxTimer
// asks for an idle pass over every window each time it fires, which a timer
// firing thirty times a second does not need. Elsewhere it is a wxTimer.
#pragma once

#include <functional>
#include <memory>

class loop_timer {
 public:
  explicit loop_timer(std::function<void()> fire);
  ~loop_timer();
  loop_timer(const loop_timer&) = delete;
  loop_timer& operator=(const loop_timer&) = delete;

  // Fires once, `ms` milliseconds from now; a running timer starts over.
  void start_once(int ms);
  void stop();

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

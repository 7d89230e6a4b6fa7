// Reconnecting after the connection dropped without the player asking: a
// countdown (2, 4, 8 ... up to 60 seconds) shown in the main window and
// the status bar, then another attempt; a login ends the cycle, and the
// player can stop it (Escape, "Stop Reconnecting") or switch it off.
#pragma once

#include <functional>
#include <string>

#include "app/frame_area.h"
#include "worlds/reconnect_backoff.h"

class preferences;
class session_area;

class reconnect_area final : public frame_area {
 public:
  using clock = reconnect_backoff::clock;
  struct hooks {
    // The countdown for the status bar; empty when there is none.
    std::function<void(const std::string&)> show_countdown;
    // A countdown started or ended ("Stop Reconnecting" follows it).
    std::function<void()> counting_changed;
  };
  reconnect_area(preferences& prefs, session_area& session, hooks h);

  void connecting() override;
  void logged_in() override;
  void disconnected() override;
  void tick(int ticks) override;

  bool counting() const { return backoff_.counting(); }
  int seconds_left() const { return backoff_.seconds_left(now()); }
  const reconnect_backoff& backoff() const { return backoff_; }
  // The player stops the countdown; false when none was running.
  bool stop();
  // Tests tell the time themselves.
  void set_clock(std::function<clock::time_point()> now) { now_ = std::move(now); }

 private:
  clock::time_point now() const { return now_ ? now_() : clock::now(); }
  void established();
  void attempt();
  void show_countdown();
  void end_countdown();

  preferences& prefs_;
  session_area& session_;
  hooks hooks_;
  std::function<clock::time_point()> now_;
  reconnect_backoff backoff_;
  // An attempt of ours is under way (it may fail or drop before a login).
  bool in_flight_ = false;
  // We are the ones calling connect (not the player).
  bool attempting_ = false;
  int shown_seconds_ = -1;
};

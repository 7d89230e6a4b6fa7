// What is spoken when: every line of server text as it arrives (a channel's
// or a popup window's with the window's name in front, when the player
// wants that), the read-outs the player asks for, and the changes of state
// the player chose to hear. A key press silences it; the same line coming
// again within a moment is not queued twice.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "panels/status_display_model.h"
#include "speech/speech_output.h"

// The player's choices for speech (the profile's speech settings).
struct speech_settings {
  int rate = 0;    // -100 .. 100
  int pitch = 0;   // -100 .. 100
  int volume = 0;  // -100 .. 100
  int voice = 0;   // 0 the service's own; n the n-th of its voices
  bool window_names = true;  // "Name: " before a channel's or popup's line
  int health_below = 0;      // warn when health falls below this percent; 0 never
  bool fights = false;       // a fight starting and ending
  bool popups = false;       // a popup window opening
  bool connection = false;   // the connection dropping and coming back
  bool operator==(const speech_settings&) const = default;
};

// The window a line is shown in as the player knows it: empty for the main
// window, a popup window's name, or the channel's name.
std::string speech_window_name(std::string_view destination);

class speech_queue {
 public:
  using clock = std::function<std::chrono::steady_clock::time_point()>;
  // A line equal to the one spoken before is dropped within this time: a
  // server that sends a line twice, or a prompt drawn again, says it once.
  static constexpr std::chrono::milliseconds repeat_window{2000};

  explicit speech_queue(speech_output& out, clock now = [] { return std::chrono::steady_clock::now(); });

  // Nothing is said while it is off.
  void set_active(bool on) { active_ = on; }
  bool active() const { return active_; }
  // The voice settings reach the service when they change (and the first
  // time); the rest decides what is spoken.
  void apply(const speech_settings& settings);
  const speech_settings& settings() const { return settings_; }

  // A whole line of server text, or the part of it not yet spoken, and the
  // display it goes to ("main window" for the main window). Queued behind
  // what is being said.
  void line(std::string_view text, std::string_view destination);
  // A read-out the player asked for: what was being said stops.
  void say(std::string_view text);
  // A key in the input line, or Control alone: silence.
  void key_pressed();

  // Changes of state, each spoken when the player chose to hear it.
  void points(const point_values& points);
  // The enemy bar shown (with the enemy's name) or gone.
  void enemy(bool shown, std::string_view name);
  void popup_opened(std::string_view name);
  void disconnected();
  void connected();

 private:
  void announce(std::string_view text);

  speech_output& out_;
  clock now_;
  bool active_ = false;
  speech_settings settings_;
  bool applied_ = false;
  std::string last_line_;
  std::chrono::steady_clock::time_point last_time_{};
  bool health_low_ = false;
  bool enemy_shown_ = false;
  bool dropped_ = false;  // disconnected since the last connection
};

// Bytes from a server tag (a name, an area) as UTF-8: valid UTF-8 stays as
// it is, any other byte above 0x7F is read as Latin-1.
std::string speakable(std::string_view bytes);

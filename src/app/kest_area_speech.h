// Speech in the frame, for players who listen rather than read: screen
// reader mode (kept per user, so the login screen already speaks), every
// line of server text spoken as it arrives (a line observer of the text
// pipeline), the read-out and review keys, and the changes of state the
// player chose to hear.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/frame_area.h"
#include "speech/review_cursor.h"
#include "speech/speech_keys.h"
#include "speech/speech_queue.h"
#include "text/text_pipeline.h"

class key_value_store;
class kest_ansi_display;
class map_area;
class preferences;
class session_area;
class status_area;
class windows_area;
class wxFrame;
class wxKeyEvent;
struct profile;

class speech_area final : public frame_area, private line_observer {
 public:
  // The per-user store's entry for the mode.
  static constexpr std::string_view mode_key = "screen_reader_mode";

  struct hooks {
    // A key the player bound to commands of their own: true when the
    // binding took it (the player's binding wins over ours).
    std::function<bool(std::string_view name)> bound_key;
    // The mode changed: its menu mark follows.
    std::function<void()> marks_changed;
  };
  // Keys reach it through the frame's key hook, before any window of the
  // frame sees them.
  speech_area(wxFrame* frame, preferences& prefs, kest_ansi_display& main, text_pipeline& pipeline,
              notice_printer& notices, session_area& session, status_area& status, map_area& map,
              windows_area& windows, hooks h);
  ~speech_area() override;
  speech_area(const speech_area&) = delete;
  speech_area& operator=(const speech_area&) = delete;

  // The speech service; the desktop's is connected to when the mode first
  // needs it.
  void use_output(std::unique_ptr<speech_output> output);
  // The per-user store: the mode as it was left. Null: not kept.
  void use_store(key_value_store* store);

  bool active() const { return active_; }
  void set_active(bool on);
  void flip() { set_active(!active_); }
  // The profile's speech settings.
  void apply(const profile& settings);
  // A key as input_key_name names it; true when speech took it.
  bool key(const wxKeyEvent& event);
  // "//speak ..." lines; true when the line was one.
  bool command(std::string_view line);
  // Performs one action (a key or a "//speak" line).
  void perform(const speech_key& what);

  void register_tags(tag_registry& tags) override;
  void connecting() override;
  void disconnected() override;
  void tick(int ticks) override;

  speech_queue* queue() { return queue_.get(); }

 private:
  void on_char_hook(wxKeyEvent& event);
  void on_line(styled_line& line) override;
  void on_prompt(styled_line& line) override;
  speech_output& output();
  void observe(bool on);
  void check_points();
  void check_enemy();
  void check_popups();
  std::string window_lines(kest_ansi_display* display) const;

  wxFrame* frame_;
  preferences& prefs_;
  kest_ansi_display& main_;
  text_pipeline& pipeline_;
  notice_printer& notices_;
  session_area& session_;
  status_area& status_;
  map_area& map_;
  windows_area& windows_;
  hooks hooks_;
  std::unique_ptr<speech_output> output_;
  std::unique_ptr<speech_queue> queue_;
  key_value_store* store_ = nullptr;
  bool active_ = false;
  bool observing_ = false;
  bool unavailable_said_ = false;
  bool was_connected_ = false;
  // Bytes of the main window's unfinished line already spoken (a prompt).
  size_t spoken_head_ = 0;
  // The popup window that took a line last, for its read-out key.
  std::string last_popup_;
  std::vector<std::string> shown_popups_;
  review_cursor review_;
};

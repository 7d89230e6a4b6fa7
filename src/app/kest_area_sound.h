// Sound output, the sound tags and the vote menu in the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/frame_area.h"

class audio_mixer;
class click_sink;
class handoff_queue;
class preferences;
class sound_registry;
class wxFrame;
class wxMenu;
struct player_activity;

class sound_area final : public frame_area {
 public:
  struct hooks {
    // Who is playing and since when, for the voting reminder.
    std::function<player_activity()> activity;
    // Where the sound pack lives (the settings directory); empty: nowhere.
    std::function<std::string()> config_dir;
    // The sound switch changed: the menu marks follow.
    std::function<void()> switched;
    // Notices about settings files, printed once the pack is opened.
    std::function<void()> settings_notices;
  };
  // Worker threads (downloads, decoding) post to `handoff`, which outlives
  // this area; `close` (or the destructor) stops them.
  sound_area(wxFrame* frame, preferences& prefs, notice_printer& notices, handoff_queue& handoff, hooks h);
  ~sound_area() override;

  void register_tags(tag_registry& tags) override;
  void tick(int ticks) override;
  void save() override;

  // No downloads after this; the workers and the output stop.
  void close();
  // The "Enable Sounds" switch: on opens the output, off closes it; a start
  // that fails leaves the switch at 0.
  void switch_sound(int32_t value);
  // What a button press plays: the noise tick.
  click_sink& clicks();
  // The sound output, owned here and closed with the area.
  audio_mixer& mixer();
  // The thump of walking into a wall.
  void play_wall_bump();
  // The sound pack, made on the first sound; null before.
  sound_registry* sound_pack();

  // The "&Vote" menu from the vote table, or null when it has no entry.
  wxMenu* make_vote_menu();
  static constexpr int vote_for_all_id = 12435;
  static constexpr int vote_entry_first_id = 12436;  // .. 12443
  static constexpr int voting_reminders_id = 12444;
  // Seconds since 1970 for votes and reminders (tests set their own clock).
  void set_vote_clock(std::function<int64_t()> clock);
  // How many reminder checks ran so far.
  int voting_checks() const;

 private:
  struct state;
  void on_vote_menu(int id);
  void rebuild_vote_menu();
  sound_registry& open_sound_pack();
  void report_failure();

  wxFrame* frame_;
  preferences& prefs_;
  notice_printer& notices_;
  handoff_queue& handoff_;
  hooks hooks_;
  std::unique_ptr<state> state_;
};

// The player's aliases, triggers, highlights, timers and keys in the frame:
// the script engine hears the text pipeline and the command pipeline, its
// timers run on the frame's tick while connected, and the character's
// scripts are loaded at login and saved with the settings.
#pragma once

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_area.h"
#include "scripting/script_engine.h"

class kest_main_window;
struct profile;
class text_pipeline;

class scripting_area final : public frame_area, private script_host {
 public:
  struct hooks {
    // A command as if typed, through the whole command pipeline.
    std::function<void(std::string_view)> send;
    std::function<void(std::string_view)> play_sound;
    std::function<void(std::string_view channel, std::string_view text)> copy_to_channel;
    std::function<void(std::string_view popup, std::string_view text)> copy_to_popup;
    // An established connection to the server.
    std::function<bool()> connected;
    // Where the settings live; empty when they are not stored.
    std::function<std::string()> config_dir;
    // The timers want a tick by then.
    std::function<void()> wake;
  };
  scripting_area(notice_printer& notices, kest_main_window& main, text_pipeline& pipeline, hooks h);
  ~scripting_area() override;

  void register_tags(tag_registry& tags) override;
  void tick(int ticks) override;
  void save() override;

  // The character's scripts become the ones in force.
  void load_character(std::string_view name);
  // The command pipeline's stage.
  void expand(std::string_view line, const std::function<void(std::string_view)>& next) {
    engine_.expand(line, next);
  }
  // A key (its normalised name); true when a binding took it.
  bool key(std::string_view name) { return engine_.key(name); }
  // The command stacking separator and the scripts' reach, from the
  // settings.
  void apply(const profile& settings);

  script_engine& engine() { return engine_; }
  // Messages of scripts wait to be shown on the next tick.
  bool has_pending() const { return !pending_.empty(); }
  // The rules changed (the editor): in force now, saved with the settings.
  void set_rules(script_set rules);
  // The character whose scripts are in force; empty before a login.
  const std::string& character() const { return character_; }
  std::string file_path() const;

 private:
  // script_host
  void send_command(std::string_view command) override;
  void notice(std::string_view text) override;
  void echo(std::string_view text, text_style style) override;
  void play_sound(std::string_view name) override;
  void copy_to_channel(std::string_view channel, const styled_line& line) override;
  void copy_to_popup(std::string_view popup, const styled_line& line) override;
  std::string status_value(std::string_view name) override;
  void schedule_timer();
  void take_rules(script_set rules);

  notice_printer& notices_;
  kest_main_window& main_;
  text_pipeline& pipeline_;
  hooks hooks_;
  script_engine engine_;
  std::string character_;
  std::string saved_;  // the bytes last written, so an unchanged set is not written again
  bool connected_ = false;
  // Status values the server's tags gave.
  std::vector<int> points_;  // hp, max_hp, mana, max_mana, moves, max_moves
  std::string area_name_, exits_;
  // Messages and echoes wait for the next tick: a script runs while its
  // line is on its way to the display, and writing to the display then
  // would draw that line at once, before a gag or a colour could reach it.
  struct message {
    std::string text;
    text_style style;
    bool notice;
  };
  std::vector<message> pending_;
  void show_pending();
  // Wakes the frame's tick when the next timer is due.
  wxTimer due_;
};

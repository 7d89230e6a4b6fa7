// Runs a character's aliases, triggers, highlights, timers and keys. It is
// a stage of the command pipeline (aliases and command stacking) and an
// observer of the text pipeline (triggers and highlights); the frame ticks
// its timers and asks it about keys first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/line_matcher.h"
#include "scripting/lua_sandbox.h"
#include "scripting/script_rules.h"
#include "text/text_pipeline.h"

// What the engine asks of the client around it.
class script_host {
 public:
  // A command as if typed (it passes the aliases again).
  virtual void send_command(std::string_view command) = 0;
  // A client message in the main window.
  virtual void notice(std::string_view text) = 0;
  // Text of a script in the main window.
  virtual void echo(std::string_view text, text_style style) = 0;
  virtual void play_sound(std::string_view name) = 0;
  // A copy of a line for a channel tab or a popup window.
  virtual void copy_to_channel(std::string_view channel, const styled_line& line) = 0;
  virtual void copy_to_popup(std::string_view popup, const styled_line& line) = 0;
  virtual std::string status_value(std::string_view name) = 0;

 protected:
  ~script_host() = default;
};

class script_engine final : public line_observer, private lua_actions {
 public:
  // How deep an alias may expand into further aliases, and how many lines
  // one typed line may become.
  static constexpr int deepest_alias = 10;
  static constexpr int most_expanded = 200;
  static constexpr std::string_view main_window = "main window";

  using clock = std::function<double()>;  // seconds, from any start
  script_engine(script_host& host, clock now);
  ~script_engine();

  // Takes the rules in (compiling patterns and the character's Lua code);
  // what does not compile is reported and left out.
  void set_rules(script_set rules);
  // The rules with the scripts' variables as they are now.
  script_set rules() const;
  const script_set& current() const { return rules_; }
  void set_group(std::string_view group, bool on);
  // Scripts may reach the system (io, os, require) only when allowed; the
  // Lua state is made again when this changes.
  void allow_system(bool allow);
  // The command stacking separator, 0 for none.
  void set_separator(char separator) { separator_ = separator; }

  // ---- the command pipeline's stage
  void expand(std::string_view line, const std::function<void(std::string_view)>& next);

  // ---- the text pipeline
  // Whether any trigger or highlight wants to see lines: without one the
  // engine need not observe (text then goes straight to its display).
  bool watches_lines() const { return patterns_.size() > 0; }
  void on_line(styled_line& line) override;
  void on_prompt(styled_line& line) override;

  // ---- timers run while connected
  void set_connected(bool connected);
  void tick();
  // Seconds until the next timer is due, negative when none will be.
  double next_due() const;

  // ---- keys: true when a binding took the key (a normalised name)
  bool key(std::string_view name);

  // What a sample line would do, for the editor's test box: one line per
  // rule that matches, the line's look after highlights.
  std::vector<std::string> explain(std::string_view sample) const;

 private:
  struct rule_ref {
    bool trigger;  // or a highlight
    int index;
  };
  void compile();
  void remake_lua();
  void run_commands(std::string_view commands, const std::vector<std::string_view>& captures);
  void run_script(std::string_view code, std::string_view name, const std::vector<std::string_view>& captures,
                  styled_line* line);
  void expand_at(std::string_view line, const std::function<void(std::string_view)>& next);
  bool expand_alias(std::string_view line, const std::function<void(std::string_view)>& next);
  void match_line(styled_line& line, bool prompt, size_t skip_before);
  void apply_trigger(const trigger_rule& t, const compiled_pattern& p, styled_line& line, size_t from);
  void highlight_all(const compiled_pattern& p, const text_look& look, styled_line& line, size_t from);
  bool live(bool enabled, const std::string& group) const { return enabled && rules_.group_on(group); }

  // lua_actions
  void send(std::string_view command) override { host_.send_command(command); }
  void echo(std::string_view text, text_style style) override { host_.echo(text, style); }
  void play_sound(std::string_view name) override { host_.play_sound(name); }
  std::string status_value(std::string_view name) override { return host_.status_value(name); }
  void report(std::string_view message) override { host_.notice(message); }

  script_host& host_;
  clock now_;
  script_set rules_;
  bool allow_system_ = false;
  char separator_ = 0;
  std::unique_ptr<lua_sandbox> lua_;

  pattern_set patterns_;
  std::vector<rule_ref> refs_;  // pattern number -> rule
  std::vector<compiled_pattern> alias_regex_;  // per alias; unused for plain words
  // Whether any trigger sees lines of displays other than the main window.
  bool other_destinations_ = false;
  bool any_highlight_ = false;
  bool any_prompt_ = false;
  std::vector<int> candidates_;  // reused for every line

  // A prompt's head, matched when its block ended: the prompt triggers do
  // not fire on it again when its line ends.
  size_t prompt_matched_ = 0;

  int depth_ = 0;
  int expanded_ = 0;
  bool loop_reported_ = false;

  struct timer_state {
    double due = 0;
    bool done = false;
  };
  std::vector<timer_state> timers_;
  bool connected_ = false;
};

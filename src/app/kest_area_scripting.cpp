/*
 * Hosts the script engine in the frame and answers its callbacks: commands, sounds and copies go
 * to the hooks, while notices and echoes wait in pending_ until the next tick prints them. Each
 * tick shows that queue, passes on a change in connection state, runs the engine and, when no
 * timer is running, arms a one-shot wxTimer for the next due script timer; that timer only wakes
 * the frame's tick. The status values scripts can read are taken from tag handlers chained after
 * those of other areas. A character's script file is loaded when the character changes, and it is
 * written only when its bytes differ from the last ones written.
 */
#include "app/kest_area_scripting.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "common/words.h"
#include "config/profile.h"
#include "config/file_replace.h"
#include "display/kest_ansi_display.h"
#include "net/tag_registry.h"
#include "scripting/script_file.h"
#include "text/styled_line.h"
#include "text/text_pipeline.h"

namespace {

// The engine's clock, in seconds; only differences matter, since the steady clock's origin is
// arbitrary.
double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The line again as server text, its colours as codes, for a display that
// parses it on its own (no observers: a copy sets off no trigger).
std::string as_codes(const styled_line& line) {
  std::string out;
  for (const styled_run& r : line.runs()) {
    // Each run starts from a reset. An attribute is added only when flags equals exactly one of
    // the cases, and a colour only for codes 0x31 to 0x37: code 0x33 gives 0x33 - 0x30 = 3, so the
    // run gets "\x1b[33m".
    out += "\x1b[0m";
    switch (r.style.flags) {
      case attr::bright: out += "\x1b[1m"; break;
      case attr::dim: out += "\x1b[2m"; break;
      case attr::blink: out += "\x1b[5m"; break;
      case attr::reverse: out += "\x1b[7m"; break;
      default: break;
    }
    if (r.style.code >= 0x31 && r.style.code <= 0x37) out += "\x1b[3" + std::to_string(r.style.code - 0x30) + "m";
    out += line.text().substr(r.begin, r.end - r.begin);
  }
  if (!line.whole()) out += '\n';
  return out + "\x1b[0m";
}

}  // namespace

scripting_area::scripting_area(notice_printer& notices, kest_main_window& main, text_pipeline& pipeline, hooks h)
    : notices_(notices), main_(main), pipeline_(pipeline), hooks_(std::move(h)), engine_(*this, steady_seconds) {
  // The timer does no script work itself; tick runs the engine once the wake arrives.
  due_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (hooks_.wake) hooks_.wake();
  });
}

// The engine stops observing before its members are destroyed.
scripting_area::~scripting_area() {
  due_.Stop();
  pipeline_.remove_observer(engine_);
}

void scripting_area::take_rules(script_set rules) {
  engine_.set_rules(std::move(rules));
  // Observing costs the text path its straight road: only while a trigger
  // or highlight is there to see the lines.
  pipeline_.remove_observer(engine_);
  // Removing first and adding only when a trigger or highlight watches lines leaves no observer
  // for rules without them.
  if (engine_.watches_lines()) pipeline_.add_observer(engine_);
  due_.Stop();
  schedule_timer();
}

void scripting_area::register_tags(tag_registry& tags) {
  // The status values come from the tags other areas handle: their
  // handlers run first, then the values are kept here for scripts.
  auto also = [&tags](std::string_view name, std::function<void(std::string_view)> keep) {
    tag_call call;
    const tag_handler* found = tags.find(name, call);
    tag_handler before = found ? *found : tag_handler();
    tags.on(name, [before, keep = std::move(keep)](const tag_call& t) {
      if (before) before(t);
      keep(t.payload);
    });
  };
  also("hp", [this](std::string_view payload) {
    std::vector<int> values;
    // Up to six numbers are read, skipping word ends. "10 20 5 8 30 40" fills points_, while "10
    // 20" leaves the old values in place.
    for (std::string_view rest = payload; values.size() < 6;) {
      while (!rest.empty() && is_word_end(rest.front())) rest.remove_prefix(1);
      if (rest.empty()) break;
      values.push_back(leading_number(rest));
      rest = next_word(rest);
    }
    if (values.size() == 6) points_ = std::move(values);
  });
  also("areaname", [this](std::string_view payload) { area_name_ = payload; });
  also("dirs", [this](std::string_view payload) { exits_ = payload; });
}

void scripting_area::apply(const profile& s) {
  const int separator = s.command_stacking;
  // Only the characters from 33 to 126 are taken: ';' (59) becomes the separator, while 0 or a
  // space (32) gives none.
  engine_.set_separator(separator > ' ' && separator < 127 ? char(separator) : 0);
  engine_.allow_system(s.scripts_system_access != 0);
}

void scripting_area::show_pending() {
  std::vector<message> messages;
  // Swapped out first, so a message queued while printing waits for the next tick.
  messages.swap(pending_);
  for (const message& m : messages) {
    notices_.begin_notice();
    if (!m.notice) {
      // Only echoes get colours: bright starts at 1, reverse at 7 and anything else at 0; a code
      // of 0 prints white.
      const int first = m.style.flags == attr::bright ? 1 : m.style.flags == attr::reverse ? 7 : 0;
      notices_.set_main_colours(first, m.style.code ? m.style.code : code_white);
    }
    notices_.print_main(m.text);
    main_.reset_attributes();
    notices_.show_main();
  }
}

void scripting_area::tick(int) {
  show_pending();
  const bool connected = hooks_.connected && hooks_.connected();
  if (connected != connected_) {
    connected_ = connected;
    engine_.set_connected(connected);
    // Stopped so that the check below schedules from the next due time under the new state.
    due_.Stop();
  }
  engine_.tick();
  // One wake per due timer, not a restart on every tick.
  if (!due_.IsRunning()) schedule_timer();
}

void scripting_area::schedule_timer() {
  const double in = engine_.next_due();
  if (in < 0) {
    due_.Stop();
    return;
  }
  // For example, 0.5 s gives 505 ms, and 0.01 s gives 15 ms, which is raised to the 20 ms floor.
  due_.StartOnce(std::max(20, int(in * 1000) + 5));
}

std::string scripting_area::file_path() const {
  const std::string dir = hooks_.config_dir ? hooks_.config_dir() : std::string();
  if (dir.empty() || character_.empty()) return {};
  return script_file_path(dir, character_);
}

void scripting_area::load_character(std::string_view name) {
  // The outgoing character's scripts are saved before character_ changes, since file_path depends
  // on it.
  save();
  character_ = file_name_part(name);
  saved_.clear();
  script_set rules;
  if (const std::string path = file_path(); !path.empty()) {
    std::vector<std::string> problems;
    rules = load_script_file(path, problems);
    for (const std::string& p : problems) notice(p);
    // Set to the loaded rules' written form, so a save straight after loading writes nothing.
    saved_ = write_scripts(rules);
  }
  // Always called, so a character without a file gets an empty rule set.
  take_rules(std::move(rules));
}

void scripting_area::set_rules(script_set rules) {
  take_rules(std::move(rules));
  save();
}

void scripting_area::save() {
  const std::string path = file_path();
  if (path.empty()) return;
  const std::string bytes = write_scripts(engine_.rules());
  if (bytes == saved_) return;
  // saved_ changes only when the write succeeds, so a failed write is tried again on the next
  // save.
  if (replace_file_contents(path, bytes)) saved_ = bytes;
}

// ---- script_host

void scripting_area::send_command(std::string_view command) {
  if (hooks_.send) hooks_.send(command);
}

void scripting_area::notice(std::string_view text) {
  // Marked as a notice, so show_pending prints it without the echo colours.
  pending_.push_back({std::string(text), reset_style, true});
  if (hooks_.wake) hooks_.wake();
}

void scripting_area::echo(std::string_view text, text_style style) {
  pending_.push_back({std::string(text), style, false});
  if (hooks_.wake) hooks_.wake();
}

void scripting_area::play_sound(std::string_view name) {
  if (hooks_.play_sound) hooks_.play_sound(name);
}

void scripting_area::copy_to_channel(std::string_view channel, const styled_line& line) {
  // The line goes out as text with colour codes, built by as_codes.
  if (hooks_.copy_to_channel) hooks_.copy_to_channel(channel, as_codes(line));
}

void scripting_area::copy_to_popup(std::string_view popup, const styled_line& line) {
  if (hooks_.copy_to_popup) hooks_.copy_to_popup(popup, as_codes(line));
}

std::string scripting_area::status_value(std::string_view name) {
  static constexpr std::string_view numbers[] = {"hp", "max_hp", "mana", "max_mana", "moves", "max_moves"};
  // The names follow the order of points_: "max_mana" returns points_[3]. Every one of them is
  // empty until six values have arrived, and an unknown name is empty too.
  for (size_t i = 0; i < std::size(numbers); ++i)
    if (name == numbers[i]) return points_.size() == 6 ? std::to_string(points_[i]) : std::string();
  if (name == "area") return area_name_;
  if (name == "exits") return exits_;
  return {};
}

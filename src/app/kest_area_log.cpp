#include "app/kest_area_log.h"

#include <cstdlib>

#include "config/preferences.h"
#include "display/kest_ansi_display.h"

namespace {

// The display name of the main window's lines in the pipeline.
constexpr std::string_view main_destination = "main window";

constexpr text_style echo_mark{attr::bright, 0x33};

}  // namespace

log_area::log_area(preferences& prefs, kest_main_window& main, text_pipeline& pipeline, notice_printer& notices,
                   std::function<void()> marks_changed)
    : prefs_(prefs), main_(main), pipeline_(pipeline), notices_(notices), marks_changed_(std::move(marks_changed)) {
  if (prefs_.settings().log_always) open_log();
}

log_area::~log_area() { observe(false); }

void log_area::observe(bool on) {
  if (on == observing_) return;
  // Observed, server text is held in whole lines: only while a log wants
  // them.
  if (on) pipeline_.add_observer(*this);
  else pipeline_.remove_observer(*this);
  observing_ = on;
}

session_log::options log_area::options() const {
  const profile& s = prefs_.settings();
  return {folder(), {s.log_format == 1 ? log_format::html : log_format::text, s.log_timestamps != 0,
                     palette_id(s.font_colors_setting)}};
}

std::string log_area::folder() const {
  if (prefs_.log_folder) return *prefs_.log_folder;
  return default_log_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")).value_or("");
}

bool log_area::open_log() {
  failure_pending_ = false;
  logged_head_ = 0;
  const session_log::options o = options();
  if (o.folder.empty()) {
    notices_.begin_notice();
    notices_.print_main("\nThe session log has no folder to go to: choose one under File, Session Log.\n");
    notices_.show_main();
    observe(false);
    if (marks_changed_) marks_changed_();
    return false;
  }
  const bool ok = log_.start(o, character_, std::time(nullptr));
  observe(ok);
  notices_.begin_notice();
  if (ok) {
    notices_.print_main("\nLogging this session to '" + log_.path() + "'.\n");
  } else {
    notices_.print_main("\nThe session log could not start: " + log_.failure() + ".\n");
  }
  notices_.show_main();
  if (marks_changed_) marks_changed_();
  return ok;
}

void log_area::start() {
  if (!log_.active()) open_log();
}

void log_area::stop() {
  if (!log_.active()) return;
  log_.stop();
  observe(false);
  notices_.begin_notice();
  notices_.print_main("\nThe session log '" + log_.path() + "' is closed.\n");
  notices_.show_main();
  if (marks_changed_) marks_changed_();
}

void log_area::flip() {
  if (log_.active()) stop();
  else start();
}

void log_area::choose_folder(const std::string& folder) {
  prefs_.log_folder = folder;
  if (log_.active()) open_log();
}

void log_area::settings_changed() {
  const session_log::options now = options();
  if (log_.active()) {
    const session_log::options& was = log_.current_options();
    // Another format is another file; the rest applies from the next line.
    if (was.style.format != now.style.format || was.folder != now.folder) open_log();
    else if (!log_.start(now, character_, std::time(nullptr))) stopped_by_failure();
  } else if (prefs_.settings().log_always) {
    open_log();
  }
}

void log_area::set_character(std::string_view name) {
  character_ = std::string(name);
  if (log_.active() && !log_.set_character(character_, std::time(nullptr))) stopped_by_failure();
}

void log_area::logged_in() {
  // The character's own settings are in force now.
  if (!log_.active() && prefs_.settings().log_always) open_log();
}

void log_area::disconnected() { set_character(""); }

void log_area::on_line(styled_line& line) {
  if (line.destination() != main_destination || !log_.active() || line.held()) return;
  const size_t from = line.shown() >= logged_head_ ? logged_head_ : 0;
  logged_head_ = 0;
  // The head of a prompt logged with a typed line: what remains of the line
  // is its line feed, which ends the echo's line on screen.
  if (from > 0 && from >= line.content().size()) return;
  if (!log_.write(line, from, std::time(nullptr))) stopped_by_failure();
}

void log_area::typed_line(std::string_view typed) {
  if (!log_.active()) return;
  const std::time_t now = std::time(nullptr);
  // A prompt the server left open is on screen above the echo: it goes
  // first, so the log reads in the order the window does.
  const styled_line& head = main_.partial_line();
  if (head.shown() > logged_head_) {
    if (!log_.write(head, logged_head_, now)) return stopped_by_failure();
    logged_head_ = head.shown();
  }
  styled_line echo;
  echo.append(">", echo_mark);
  echo.append(typed, reset_style);
  echo.append("<", echo_mark);
  echo.append('\n', reset_style);
  if (!log_.write(echo, 0, now)) stopped_by_failure();
}

void log_area::stopped_by_failure() {
  if (failure_pending_) return;
  failure_pending_ = true;
  // Not while the pipeline passes a line to its observers: the message
  // waits until that line is drawn, and the observer leaves only then.
  main_.CallAfter([this] {
    if (!failure_pending_) return;
    failure_pending_ = false;
    observe(log_.active());
    notices_.begin_notice();
    notices_.print_main("\nThe session log has stopped: " + log_.failure() + ".\n");
    notices_.show_main();
    if (marks_changed_) marks_changed_();
  });
}

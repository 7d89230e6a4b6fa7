// The session log in the frame: "Log Session" and the log's settings, the
// main window's lines as they arrive (a line observer of the text
// pipeline), the echo of typed lines, the character's file at login, and
// the message when the log had to stop.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "app/frame_area.h"
#include "logging/session_log.h"
#include "text/text_pipeline.h"

class kest_main_window;
class preferences;

class log_area final : public frame_area, private line_observer {
 public:
  // `marks_changed`: the "Log Session" mark must follow the log.
  log_area(preferences& prefs, kest_main_window& main, text_pipeline& pipeline, notice_printer& notices,
           std::function<void()> marks_changed);
  ~log_area() override;
  log_area(const log_area&) = delete;
  log_area& operator=(const log_area&) = delete;

  bool logging() const { return log_.active(); }
  // "Log Session": starts or stops the log, and says so in the main window.
  void flip();
  void start();
  void stop();
  // The folder the log goes to: the chosen one, or the default.
  std::string folder() const;
  void choose_folder(const std::string& folder);
  // A log setting changed (every session, format, timestamps).
  void settings_changed();
  // The line typed as the main window echoes it. Never called for a line
  // typed while the input hides what is typed.
  void typed_line(std::string_view line);
  // The character logged in (empty: none since the connection ended).
  void set_character(std::string_view name);
  // The file written now; empty before the first start.
  const std::string& path() const { return log_.path(); }

  void logged_in() override;
  void disconnected() override;

 private:
  void on_line(styled_line& line) override;
  session_log::options options() const;
  bool open_log();
  void observe(bool on);
  // A write failed: the log has stopped; the player hears of it and the
  // mark goes off once the line being passed on is drawn.
  void stopped_by_failure();

  preferences& prefs_;
  kest_main_window& main_;
  text_pipeline& pipeline_;
  notice_printer& notices_;
  std::function<void()> marks_changed_;
  std::string character_;
  file_log_output file_;
  session_log log_{file_};
  bool observing_ = false;
  bool failure_pending_ = false;
  // Bytes of the main window's unfinished line already in the log: its head
  // went in before a typed line's echo, as the screen shows it.
  size_t logged_head_ = 0;
};

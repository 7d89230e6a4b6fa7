// The session log: every line the main window shows, written to a file per
// character and day as it arrives. Each line is handed to the system before
// the next one is drawn, so a crash loses nothing already on screen. The
// first error (a full disk, a folder that went away) stops the log; the
// message saying so is given once.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "logging/log_lines.h"
#include "logging/log_names.h"

// Where the log's bytes go: a file opened for appending. Errors are errno
// values, 0 for success.
class log_output {
 public:
  virtual ~log_output() = default;
  // Opens (creating) the file for appending; `fresh` tells whether it is
  // empty, so a head goes first.
  virtual int open(const std::string& path, bool& fresh) = 0;
  // Hands every byte to the system (no buffer of our own, no fsync).
  virtual int write(std::string_view bytes) = 0;
  // Whether the open file still has a name: a file whose folder was removed
  // takes writes that go nowhere.
  virtual int check() = 0;
  virtual void close() = 0;
};

// The POSIX file.
class file_log_output final : public log_output {
 public:
  ~file_log_output() override { close(); }
  int open(const std::string& path, bool& fresh) override;
  int write(std::string_view bytes) override;
  int check() override;
  void close() override;

 private:
  int fd_ = -1;
};

class session_log {
 public:
  struct options {
    std::string folder;
    log_style style;
  };

  explicit session_log(log_output& out) : out_(out) {}

  // Opens the file for the character (empty before login) and the day of
  // `now` in the folder, which is made when missing. False when it could
  // not: failure() says why and nothing is logged.
  bool start(const options& o, std::string_view character, std::time_t now);
  void stop();
  bool active() const { return active_; }
  const options& current_options() const { return options_; }
  // The file of another character from now on (empty: none).
  bool set_character(std::string_view character, std::time_t now);
  // The colours of an HTML log from the next line on.
  void set_palette(palette_id id) { options_.style.palette = id; }

  // One line, its text from byte `from` on. False when this write stopped
  // the log.
  bool write(const styled_line& line, size_t from, std::time_t now);

  // The file written now (or last).
  const std::string& path() const { return path_; }
  // Why the log stopped (or did not start); empty while all is well.
  const std::string& failure() const { return failure_; }

 private:
  bool open_file(std::time_t now);
  bool fail(int error, const char* what);

  log_output& out_;
  options options_;
  std::string character_;
  std::string path_;
  std::string failure_;
  std::time_t next_day_ = 0;
  bool active_ = false;
  std::string buffer_;  // reused for every line
};

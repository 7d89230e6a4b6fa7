// Another program of ours (the demo server) run by a test: its standard
// output read line by line with bounded waits, and it never outlives the test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class child_process {
 public:
  explicit child_process(const std::vector<std::string>& argv);
  ~child_process();  // kills it if it still runs
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  // The next line of its standard output that starts with `prefix`, without
  // the line feed, skipping the lines before it; empty when none came within
  // `timeout_ms` or the output ended.
  std::string line_starting(std::string_view prefix, int timeout_ms = 5000);
  // Its exit status (128 + signal when a signal ended it) once it has ended
  // within `timeout_ms`, else nothing.
  std::optional<int> wait_exit(int timeout_ms = 5000);
  // Asks it to end (SIGTERM) and waits as wait_exit does.
  std::optional<int> terminate(int timeout_ms = 5000);

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  std::optional<int> exit_status_;
};

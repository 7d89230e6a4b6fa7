// What session log files are called and where they go by default.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

enum class log_format { text = 0, html = 1 };

// A character name as part of a file name: only its ASCII letters and
// digits, since the name comes from the server. Empty when none is left.
std::string file_safe_name(std::string_view name);

struct log_day {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const log_day&) const = default;
};
// The local calendar day of a time, and the time the next one begins.
log_day local_day(std::time_t t);
std::time_t next_local_day(std::time_t t);

// "Aldric-2026-12-16.txt" (".html" for HTML); "session-2026-12-16.txt" for a
// character name with nothing usable in it (before login).
std::string log_file_name(std::string_view character, const log_day& day, log_format format);

// $XDG_DATA_HOME/Varnholm/logs, with ~/.local/share when XDG_DATA_HOME is
// unset or empty (and not absolute); nothing when HOME is not known either.
std::optional<std::string> default_log_folder(const char* data_home, const char* home);

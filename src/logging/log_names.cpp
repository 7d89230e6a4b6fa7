/*
 * Builds log file names and default folders, and works out local calendar days. Names keep only
 * ASCII letters and digits. Day boundaries come from localtime_r and mktime, so the log rolls over
 * at local midnight.
 */
#include "logging/log_names.h"

#include <cstdio>

std::string file_safe_name(std::string_view name) {
  std::string out;
  // Non-ASCII bytes go too, so "Ál-dric 2" becomes "ldric2".
  for (char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

log_day local_day(std::time_t t) {
  std::tm parts{};
  localtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::time_t next_local_day(std::time_t t) {
  std::tm parts{};
  localtime_r(&t, &parts);
  // mktime normalises the overflowing day, so 31 January plus one becomes 1 February.
  parts.tm_mday += 1;
  parts.tm_hour = 0;
  parts.tm_min = 0;
  parts.tm_sec = 0;
  parts.tm_isdst = -1;  // midnight may fall on the other side of a clock change
  const std::time_t next = std::mktime(&parts);
  // A time the calendar cannot give must never keep the log from moving on.
  return next > t ? next : t + 24 * 60 * 60;
}

std::string log_file_name(std::string_view character, const log_day& day, log_format format) {
  std::string name = file_safe_name(character);
  if (name.empty()) name = "session";
  char date[32];
  // Pads the year to four digits and the month and day to two: {2026, 3, 5} gives "-2026-03-05".
  std::snprintf(date, sizeof date, "-%04d-%02d-%02d", day.year, day.month, day.day);
  return name + date + (format == log_format::html ? ".html" : ".txt");
}

std::optional<std::string> default_log_folder(const char* data_home, const char* home) {
  // A relative XDG_DATA_HOME is ignored, and the HOME-based folder is used instead.
  if (data_home && data_home[0] == '/') return std::string(data_home) + "/Varnholm/logs";
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/Varnholm/logs";
  return std::nullopt;
}

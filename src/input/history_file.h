// A character's command history kept between runs: one file per character
// beside the settings file, the oldest line first, each line on a line of
// its own (a line feed or a backslash in a sent line is escaped). Written
// whole and atomically; a file that is not one of ours is set aside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class file_system;

// A history file is a few kilobytes; past this it is not ours.
inline constexpr size_t history_file_limit = size_t(1) << 20;

// "history-Aldric.txt"; empty when the name has no ASCII letter or digit (it
// comes from the server, so nothing else of it reaches a path).
std::string history_file_name(std::string_view character);

// The file's bytes for lines given newest first.
std::string history_file_bytes(const std::vector<std::string>& newest_first);
// The lines, newest first; nothing when the bytes are not a history file
// (another format, binary, a broken escape).
std::optional<std::vector<std::string>> parse_history_file(std::string_view bytes);

struct loaded_history {
  std::vector<std::string> lines;  // newest first; empty when there were none
  std::string notice;              // what the player should hear of, or empty
};
// A missing file is an empty history. A damaged one is moved aside to
// "<name>.bad" and the history starts empty, with a notice saying so.
loaded_history load_history_file(const std::string& path);
bool save_history_file(const std::string& path, const std::vector<std::string>& newest_first);
bool save_history_file(const std::string& path, const std::vector<std::string>& newest_first, file_system& fs);

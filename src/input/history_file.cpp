/*
 * Converts a character's history between a list of lines and a text file: a fixed first line, then
 * one escaped line per entry, oldest first. history_file_bytes writes this format and
 * parse_history_file reads it back, rejecting anything that does not match exactly.
 * load_history_file reads the file up to a size limit and sets a damaged file aside with a notice.
 * save_history_file replaces the whole file with newly built bytes.
 */
#include "input/history_file.h"

#include <cstdio>

#include "config/file_read.h"
#include "config/file_replace.h"

namespace {

// The parser requires this first line byte for byte, so a file in any other format is rejected.
constexpr std::string_view first_line = "# Varnholm command history 1\n";

// Only lower-case digits are accepted, the same ones "%02x" writes.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string history_file_name(std::string_view character) {
  std::string name;
  for (char c : character)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  // Example: "Al dric!" gives "history-Aldric.txt"; a name with no ASCII letter or digit gives ""
  // with no prefix.
  return name.empty() ? name : "history-" + name + ".txt";
}

std::string history_file_bytes(const std::vector<std::string>& newest_first) {
  std::string out(first_line);
  // Iterating in reverse writes the oldest line first.
  for (auto line = newest_first.rbegin(); line != newest_first.rend(); ++line) {
    for (char c : *line) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '\\') {
        out += "\\\\";
      } else if (c == '\n') {
        out += "\\n";
      } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", unsigned(u));
        out += code;
      } else {
        out += c;
      }
    }
    out += '\n';
  }
  return out;
}

std::optional<std::vector<std::string>> parse_history_file(std::string_view bytes) {
  if (bytes.substr(0, first_line.size()) != first_line) return std::nullopt;
  bytes.remove_prefix(first_line.size());
  std::vector<std::string> oldest_first;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      oldest_first.push_back(std::move(line));
      line.clear();
    } else if (c == '\\') {
      // A backslash as the last byte is a broken escape.
      if (++i == bytes.size()) return std::nullopt;
      if (bytes[i] == '\\') line += '\\';
      else if (bytes[i] == 'n') line += '\n';
      else if (bytes[i] == 'x' && i + 2 < bytes.size() && hex_digit(bytes[i + 1]) >= 0 && hex_digit(bytes[i + 2]) >= 0) {
        line += char(hex_digit(bytes[i + 1]) * 16 + hex_digit(bytes[i + 2]));
        i += 2;
      } else return std::nullopt;
    } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
      return std::nullopt;  // binary: we never write a control byte as it is
    } else {
      line += c;
    }
  }
  // Text after the last line feed means the file was cut short.
  if (!line.empty()) return std::nullopt;  // cut short: every line of ours ends
  return std::vector<std::string>(oldest_first.rbegin(), oldest_first.rend());
}

loaded_history load_history_file(const std::string& path) {
  loaded_history out;
  std::string bytes;
  // A file that is missing gives an empty history with no notice. One that cannot be read is left
  // in place, with a notice. One that is too large or does not parse falls through to be set
  // aside.
  switch (read_settings_file(path, bytes, history_file_limit)) {
    case file_read_result::ok:
      if (auto lines = parse_history_file(bytes)) {
        out.lines = std::move(*lines);
        return out;
      }
      break;
    case file_read_result::missing: return out;
    case file_read_result::too_large: break;
    case file_read_result::unreadable:
    case file_read_result::not_a_file:
      out.notice = "Your command history '" + path + "' could not be read; it is left as it is.";
      return out;
  }
  // If set_aside returns an empty name, the notice says the file could not be moved.
  const std::string moved = set_aside(path);
  out.notice = moved.empty() ? "Your command history '" + path + "' is damaged and could not be moved aside."
                             : "Your command history '" + path + "' was damaged; it was moved to '" + moved +
                                   "' and a new one is started.";
  return out;
}

bool save_history_file(const std::string& path, const std::vector<std::string>& newest_first) {
  return save_history_file(path, newest_first, system_file_system());
}

bool save_history_file(const std::string& path, const std::vector<std::string>& newest_first, file_system& fs) {
  return replace_file_contents(path, history_file_bytes(newest_first), fs);
}

// Things that can stand under a settings file's name without being a file:
// a folder, a named pipe with no writer, and a link to an endless device.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

enum class not_a_file_kind { folder, pipe, endless_link };

inline const std::vector<not_a_file_kind>& not_a_file_kinds() {
  static const std::vector<not_a_file_kind> kinds{not_a_file_kind::folder, not_a_file_kind::pipe,
                                                  not_a_file_kind::endless_link};
  return kinds;
}

inline const char* name_of(not_a_file_kind k) {
  switch (k) {
    case not_a_file_kind::folder: return "folder";
    case not_a_file_kind::pipe: return "named pipe";
    case not_a_file_kind::endless_link: return "link to /dev/zero";
  }
  return "";
}

// Puts one at `path`; true when it is there.
inline bool make_not_a_file(not_a_file_kind k, const std::filesystem::path& path) {
  std::error_code ec;
  switch (k) {
    case not_a_file_kind::folder: return std::filesystem::create_directory(path, ec);
    case not_a_file_kind::pipe: return ::mkfifo(path.c_str(), 0600) == 0;
    case not_a_file_kind::endless_link: std::filesystem::create_symlink("/dev/zero", path, ec); return !ec;
  }
  return false;
}

// Whether what stands at `path` is still of that kind (the link itself,
// not what it names).
inline bool is_kind(not_a_file_kind k, const std::filesystem::path& path) {
  const auto s = std::filesystem::symlink_status(path);
  switch (k) {
    case not_a_file_kind::folder: return std::filesystem::is_directory(s);
    case not_a_file_kind::pipe: return std::filesystem::is_fifo(s);
    case not_a_file_kind::endless_link: return std::filesystem::is_symlink(s);
  }
  return false;
}

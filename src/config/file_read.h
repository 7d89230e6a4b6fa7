// Reading one of the client's own small files (settings, the key/value
// store, the sound versions) whole. Only a regular file of sensible size is
// read: a folder, a pipe or a device under the file's name would stop the
// reader, block it for ever or feed it without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The largest settings file read. Real ones are a few kilobytes; many
// popup records make a few megabytes. Beyond this the entry is not ours.
inline constexpr size_t settings_file_limit = size_t(64) << 20;

enum class file_read_result {
  ok,
  missing,     // nothing under the name
  unreadable,  // a file we may not read now (permissions, an I/O error)
  not_a_file,  // a folder, pipe, device or socket: never ours to replace
  too_large,   // a regular file past the limit
};

// Replaces `out` with the file's bytes when the result is ok. Never blocks
// on a pipe and never reads past `limit`.
file_read_result read_settings_file(const std::string& path, std::string& out, size_t limit = settings_file_limit);

// Moves what stands under `path` aside, to `path` followed by ".bad" (or
// ".bad.2", ".bad.3", ... when that name is taken), so that a new file can
// be written there. The name it was moved to, or empty when it stayed.
std::string set_aside(const std::string& path);

// Reads a settings file and adds to `notices` what the player should hear
// of: what could not be read because of what it is. A file past the limit could be one of ours grown
// too far: it is set aside, and after that a caller carries on as with a
// missing file. Anything else that is not a file is left where it is: the
// caller must not write over it.
file_read_result read_or_set_aside(const std::string& path, std::string& out, bool& set_aside_done,
                                   std::vector<std::string>& notices, size_t limit = settings_file_limit);

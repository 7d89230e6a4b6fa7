// The "sound" tag's payload, the sound pack's file names and the version
// file: pure functions over bytes, shared by the sound registry and the fuzz
// target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sound_request {
  std::string name;     // up to the first blank, tab or line break; may be empty
  int32_t version = 1;  // the second word when it is a number, else 1
  bool preload = false; // a later word "preload": fetch, do not play
};

// Words are separated by blanks, tabs and line breaks.
sound_request read_sound_payload(std::string_view payload);

// "soundpack/" + name + ".ogg": the key of the cache, the version list and the
// download.
std::string sound_relative_path(std::string_view name);
// "soundpack/custom/" + the name's last component + ".ogg".
std::string custom_sound_path(std::string_view name);

// The server's name may be empty (the file ".ogg" in the pack); otherwise it
// must be a plain relative path, and the whole relative path must fit the
// 99-byte limit. Anything else is refused before any file or request.
bool is_safe_sound_name(std::string_view name);

struct sound_version {
  std::string file;  // the relative path
  int32_t version = 0;
};

inline constexpr std::string_view sound_version_file = "sound_version.cfg";

// The version file's bytes.
std::string sound_versions_bytes(const std::vector<sound_version>& versions);
// Entries with a file name and a version other than 0; everything else in the
// file is skipped.
std::vector<sound_version> read_sound_versions(std::string_view bytes);

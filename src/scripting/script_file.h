// A character's scripts on disk: one XML file next to the settings file,
// in the settings file's dialect, replaced atomically on save. A file that
// cannot be understood is set aside as ".bad" and the player told; a group
// can be written to a file of its own and read back into any character.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/script_rules.h"

// The file's name in the configuration directory for a character; empty
// when the name keeps no letter or digit.
std::string script_file_path(const std::string& config_dir, std::string_view character);

// The document; with `group`, only that group's rules (and no Lua code or
// variables), for an export.
std::string write_scripts(const script_set& set, const std::string* group = nullptr);
// False when the bytes are not a scripts document.
bool read_scripts(std::string_view bytes, script_set& set);

// Loads the file (a missing one gives an empty set). What the player
// should hear of goes to `notices`.
script_set load_script_file(const std::string& path, std::vector<std::string>& notices);
bool save_script_file(const std::string& path, const script_set& set);

// Adds the rules of an exported file to `set`; false (set unchanged) when
// the file is not one.
bool import_scripts(const std::string& path, script_set& set, std::string& error);
bool export_group(const std::string& path, const script_set& set, const std::string& group);

// The worlds the player can connect to (name, host, port, encryption and
// the text's character set) and, per world, the characters they play
// there. Kept in its own small XML file in the configuration directory,
// replaced atomically; a file that cannot be read as one of ours is set
// aside as ".bad" and the list starts again from the built-in worlds.
// Passwords are never part of it: they live in the desktop's secret store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/environment.h"

enum class world_charset { latin1, utf8 };

// "Latin-1" and "UTF-8", as the dialog and the file name them.
std::string_view charset_name(world_charset charset);
// Either name, letters compared without regard to case and "-" optional;
// false for anything else.
bool parse_charset(std::string_view text, world_charset& out);

struct character_entry {
  std::string name;
  // The client answers the game's name and password prompts itself.
  bool auto_login = false;
  bool operator==(const character_entry&) const = default;
};

struct world_entry {
  std::string name;
  std::string host;
  int port = 23;
  bool tls = false;
  world_charset charset = world_charset::latin1;
  std::vector<character_entry> characters;
  bool operator==(const world_entry&) const = default;

  host_address address() const { return {host, port, tls}; }
};

// What is wrong with a world as the player entered it, for the player to
// read; empty when nothing is.
std::string world_problem(const world_entry& world);
// What is wrong with a character's name; empty when nothing is. A name is
// what the game asks for: ASCII letters and digits only.
std::string character_problem(std::string_view name);
// A port as typed: digits only, 1..65535.
bool parse_port(std::string_view text, int& port);

// The game's own server (Latin-1, as the game speaks) and the bundled demo
// world on this machine.
std::vector<world_entry> default_worlds(const host_address& game_server, int demo_port);
// The port the demo world listens on when it is not told another.
inline constexpr int demo_world_port = 4000;

// The file's bytes for a list.
std::string world_file_bytes(const std::vector<world_entry>& worlds);

struct world_file_contents {
  std::vector<world_entry> worlds;
  // Entries that were left out, each with its reason, for the player.
  std::vector<std::string> notices;
  // Not a world list at all, or cut short: nothing in it can be trusted.
  bool damaged = false;
};
world_file_contents parse_world_file(std::string_view bytes);

// The list in its file. Loading never fails: a missing file gives the
// built-in worlds, a damaged one is set aside first.
class world_store {
 public:
  explicit world_store(std::string path) : path_(std::move(path)) {}
  // Reads the file; `defaults` stand in when there is none or it is damaged.
  void load(const std::vector<world_entry>& defaults);
  // False (with a notice) when the file could not be written.
  bool save();

  std::vector<world_entry>& worlds() { return worlds_; }
  const std::vector<world_entry>& worlds() const { return worlds_; }
  const std::string& path() const { return path_; }
  // What the player should hear of since the last call.
  std::vector<std::string> take_notices();

 private:
  std::string path_;
  std::vector<world_entry> worlds_;
  std::vector<std::string> notices_;
};

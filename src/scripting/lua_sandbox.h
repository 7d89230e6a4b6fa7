// The Lua 5.4 state scripts run in. Unless the player allows it, scripts
// get a sandboxed environment: no os.execute, io, require, package,
// loadlib, dofile, loadfile or debug, so they reach neither the network nor
// other programs. Every call is bounded: a script that runs past
// `instruction_limit` instructions is stopped, and the state's memory is
// capped (an allocator that refuses past `memory_limit`), string.rep
// included. An error never leaves the sandbox: it is reported with the
// script's name and line.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/colour_codes.h"

struct lua_State;
class styled_line;

// What scripts may do, as the script engine offers it.
class lua_actions {
 public:
  virtual void send(std::string_view command) = 0;
  virtual void echo(std::string_view text, text_style style) = 0;
  virtual void play_sound(std::string_view name) = 0;
  // Status values by name ("hp", "max_hp", "mana", "max_mana", "moves",
  // "max_moves", "area", "exits"); empty when unknown.
  virtual std::string status_value(std::string_view name) = 0;
  // A script's error or its stop, for the player.
  virtual void report(std::string_view message) = 0;

 protected:
  ~lua_actions() = default;
};

class lua_sandbox {
 public:
  static constexpr size_t memory_limit = size_t(32) << 20;
  static constexpr long instruction_limit = 10'000'000;
  // string.rep's longest result.
  static constexpr size_t longest_rep = size_t(1) << 20;

  lua_sandbox(lua_actions& actions, bool allow_system);
  ~lua_sandbox();
  lua_sandbox(const lua_sandbox&) = delete;
  lua_sandbox& operator=(const lua_sandbox&) = delete;

  // Runs a chunk (the character's functions); false after an error, which
  // was reported.
  bool load(std::string_view code, std::string_view name);
  // Runs a snippet (compiled once per name and text) with `matches` (the
  // captures, [0] the whole match) and `line` set. `line_target`, when not
  // null, is the line gag() and highlight() act on.
  bool run(std::string_view code, std::string_view name, const std::vector<std::string_view>& captures,
           styled_line* line_target);

  // The `vars` table: what persists per character (strings, numbers and
  // booleans under string keys), as type letter + ":" + text.
  std::map<std::string, std::string> variables() const;
  void set_variables(const std::map<std::string, std::string>& vars);

  size_t memory_in_use() const { return used_; }

 private:
  friend struct lua_api;
  static void* allocate(void* ud, void* ptr, size_t old_size, size_t new_size);
  static void count_hook(lua_State* L, struct lua_Debug* ar);
  bool call(int arguments, std::string_view name);
  void open_libraries(bool allow_system);
  void register_api();

  lua_actions& actions_;
  lua_State* L_ = nullptr;
  size_t used_ = 0;
  long executed_ = 0;
  styled_line* line_ = nullptr;
  std::map<std::string, int> compiled_;  // snippet name + text -> registry reference
};

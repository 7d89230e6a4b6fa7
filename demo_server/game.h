// Game logic of the demo world: the players who are logged in, the command
// table and what each command answers.  Answers are built as protocol
// Messages; sockets and the login dialogue are not handled here.
#pragma once

#include <utility>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_data.h"
#include "panels.h"
#include "protocol.h"
#include "world.h"

namespace demo {

// What "version" reports.
inline constexpr std::string_view server_version = "1.1";

struct Player {
  std::string name;
  // The version word of the client's identification line.
  std::string client_version;
  RoomId room = no_room;
  // Maps sent so far: every third one is cut across two writes.
  int maps_sent = 0;
  // Points, clock, conditions and group for the client's status panels.
  PanelState panels;
  // Delivers a message to this player's connection.
  std::function<void(const Message&)> send;
};

class Game {
 public:
  explicit Game(const World& world) : world_(world), map_(world) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  enum class Outcome { keep, quit };

  // A freshly logged-in player joins in the start room; `out` receives the
  // message of the day, the automap switch, the room and the prompt.
  void enter(Player& p, Message& out);
  // The player leaves (quit or lost connection); the others are told.
  void leave(Player& p);
  // One line typed while playing; the answer (with a new prompt) goes to `out`.
  Outcome command(Player& p, std::string_view line, Message& out);

  // ---- helpers for the command handlers ----
  const World& world() const { return world_; }
  const MapData& map() const { return map_; }
  const std::vector<Player*>& players() const { return players_; }
  // The web site serving the sound pack and the vote page ("http://host:port");
  // empty: no vote menu is sent.
  void set_web_site(std::string url) { web_site_ = std::move(url); }
  // Text to everybody in `room` except `except`, each followed by a prompt.
  void tell_room(RoomId room, const Player* except, const Message& m);
  // The room's text, then its map, area name and exits.  `walked` is the
  // direction just taken: the client slides the map in from that side (or,
  // for up and down, grows or shrinks it); none for login, look and recall.
  void show_room(Player& p, Message& out, std::optional<Dir> walked = std::nullopt) const;
  // Moves the player and shows the new room, with its arrival flash if any.
  void move_to(Player& p, RoomId to, Message& out, std::optional<Dir> walked = std::nullopt);
  static void prompt(Message& out);

  // Townsfolk talk on the chat channels while anybody is playing: when the
  // next line is due, and sending it once it is.
  std::optional<Clock::time_point> next_chatter() const { return next_chatter_; }
  void tick(Clock::time_point now);

  // Someone typed "crash": the server drops every connection (once).
  void request_crash() { crash_ = true; }
  bool take_crash() { return std::exchange(crash_, false); }

 private:
  bool crash_ = false;
  std::string web_site_;
  const World& world_;
  MapData map_;
  std::vector<Player*> players_;
  std::optional<Clock::time_point> next_chatter_;
  std::size_t chatter_said_ = 0;
};

}  // namespace demo

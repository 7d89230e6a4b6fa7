// What the demo world shows in the client's status panels and button bars
// for one player: hit points, mana and movement, experience, the time of day
// and the sky over the room, condition icons, the group, the hint buttons of
// each room and the function keys.  The state and its rules live here; the
// game's commands change it and call send_status once per answer.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.h"
#include "tags.h"
#include "world.h"

namespace demo {

// Game time passes with every command, so a day goes by in 72 of them.
inline constexpr int minutes_per_command = 20;
// A player logs in at half past six, while the dawn glows.
inline constexpr int login_minute = 390;

// Condition icons, in the client's order.
enum class Condition { unarmed, asleep, burning_hands, shocking_grasp, sickening_touch };
inline constexpr int spell_count = 3;
// Commands a spell lasts.
inline constexpr int spell_duration = 6;
inline constexpr int spell_mana = 15;

struct Companion {
  std::string_view name;  // as the group tag carries it ("." or "-": compact row)
  Points start;
};
// They join in this order ("recruit"); the hound is shown apart.
inline constexpr std::array<Companion, 4> companions = {{
    {"Maren the Guard", {140, 140, 0, 0, 90, 90}},
    {"Tobin the Tinker", {70, 80, 60, 60, 100, 100}},
    {".a tame raven", {20, 20, 0, 0, 150, 150}},
    {"-a moor hound", {45, 50, 0, 0, 200, 200}},
}};

struct PanelState {
  Points points{120, 120, 80, 80, 100, 100};
  std::array<int, 2> experience{350, 120};  // per mille: fighter, then mage
  int minute = login_minute;
  bool overcast = false;
  bool wielding = true;
  bool asleep = false;
  std::array<int, spell_count> spell_left{};
  int companions_joined = 0;
  std::array<Points, companions.size()> companion_points{};
  // What the client was last sent, so panels that did not change send nothing.
  std::string icons_sent;
  std::string experience_sent;
  std::string group_sent;
};

// "6:30 am", "12:00 pm" (noon), "12:20 am" (just after midnight).
std::string clock_text(int minute);
// Whether the room is under the open sky, sees it through a window, or not
// at all; the weather is the player's.
SkyView sky_view(RoomId room, bool overcast);
// The hint buttons of a room (bclear first, then these).
std::vector<Hint> room_hints(RoomId room, std::string_view area);
// The function keys' descriptions, F1..F8, and what each key does.
struct FunctionKey {
  std::string_view description;
  std::string_view command;
};
inline constexpr std::array<FunctionKey, 8> function_keys = {{
    {"Look around", "look"},
    {"Scan the rooms next door", "scan"},
    {"Pick a fight", "fight"},
    {"Cast burning hands", "cast burning hands"},
    {"Sleep or wake up", "sleep"},
    {"Wait an hour", "wait"},
    {"Recruit a companion", "recruit"},
    {"Pray to return to the square", "recall"},
}};
void send_function_keys(Message& out);

// The five icon characters.
std::string icon_flags(const PanelState& s);
// The player first, then the companions who joined; empty without any.
std::vector<GroupLine> group_lines(const PanelState& s, std::string_view player_name);

// Time passes: points recover (three times as fast asleep) and spells wear off.
void pass_time(PanelState& s, int minutes);
// A step costs movement, more off the roads.
void spend_step(PanelState& s, std::string_view area);
// A companion joins; false when all have.
bool recruit(PanelState& s);
void disband(PanelState& s);
// Hurt the player (never below 1) and each companion.
void take_blow(PanelState& s, int damage);
// A fight won: experience for both classes; true when a level was gained.
bool gain_experience(PanelState& s, int fighter, int mage);

// Sends hp and the sky, and the icons, experience and group when they
// changed since they were last sent.
void send_status(Message& out, PanelState& s, RoomId room, std::string_view player_name);
// The group now, whether or not it changed (during a fight).
void send_group(Message& out, PanelState& s, std::string_view player_name);

}  // namespace demo

/*
 * Keeps one player's panel state and turns it into status tags. Rule functions change a PanelState
 * as commands run; send_status then writes points and the sky every time, but icons, experience
 * and the group only when their text differs from what icons_sent, experience_sent and group_sent
 * recorded. send_group always refreshes group_sent, which is how the group cache stays current.
 */
#include "panels.h"

#include <algorithm>

namespace demo {

std::string clock_text(int minute) {
  // Wraps any int, negatives included, into 0..1439 of one day: -30 becomes 1410, shown as 11:30
  // pm.
  minute = ((minute % 1440) + 1440) % 1440;
  const int hour = minute / 60, mins = minute % 60;
  // Hours 0 and 12 both show as 12, so minute 0 reads 12:00 am and minute 720 reads 12:00 pm.
  const int shown = hour % 12 == 0 ? 12 : hour % 12;
  std::string t = std::to_string(shown) + ":";
  if (mins < 10) t += '0';
  t += std::to_string(mins);
  t += hour < 12 ? " am" : " pm";
  return t;
}

SkyView sky_view(RoomId room, bool overcast) {
  // Rooms with a roof: most have a window, the cellar and the salt store none.
  struct Roofed {
    RoomId room;
    bool window;
  };
  static constexpr Roofed roofed[] = {
      {2, true},   // the smithy
      {6, false},  // the cellar
      {7, true},   // the baker's
      {16, true},  // the old tower
      {20, true},  // its upper room
      {28, true},  // the watermill
      {29, false}, // the salt store
  };
  // A listed room gives false and its own window flag as the first two fields; any other id,
  // unknown ones too, gives true and true.
  for (const Roofed& r : roofed)
    if (r.room == room) return {false, r.window, overcast};
  return {true, true, overcast};
}

std::vector<Hint> room_hints(RoomId room, std::string_view area) {
  std::vector<Hint> out;
  switch (room) {
    case 0:
      out = {{1, "Read the sign", "read sign"}, {2, "Climb the ladder", "up"}};
      break;
    case 1:
      out = {{1, "Out to the moor", "north"}, {2, "Recruit the guard", "recruit"}};
      break;
    case 4:
      out = {{1, "Rest by the pond", "sleep"}};
      break;
    case 5:
      out = {{1, "Watch the storm", "lightning"}, {2, "Climb down", "down"}};
      break;
    case 13:
      out = {{1, "Enter the tower", "northeast"}};
      break;
    case 16:
      out = {{1, "Climb the steps", "up"}, {2, "Leave the tower", "southwest"}};
      break;
    default:
      break;
  }
  // Wherever something lives that will fight, a button picks the fight; it
  // stands apart from the room's own hints.
  if (area == "Varnholm Moor" || area == "Hollow Wood" || area == "River Varn" || area == "The Old Tower")
    out.push_back({4, "Pick a fight", "fight"});
  // The wait button comes last for every room, after any fight button.
  out.push_back({12, "Wait an hour", "wait"});
  return out;
}

void send_function_keys(Message& out) {
  // Keys are numbered from 1, so function_keys[0] goes out as key 1.
  for (std::size_t i = 0; i < function_keys.size(); ++i)
    function_key(out, int(i) + 1, function_keys[i].description);
}

std::string icon_flags(const PanelState& s) {
  std::string f = "00000";
  // The first icon is Condition::unarmed, so it is '1' when the player is not wielding.
  f[0] = s.wielding ? '0' : '1';
  f[1] = s.asleep ? '1' : '0';
  for (int i = 0; i < spell_count; ++i) f[std::size_t(2 + i)] = s.spell_left[std::size_t(i)] > 0 ? '1' : '0';
  return f;
}

std::vector<GroupLine> group_lines(const PanelState& s, std::string_view player_name) {
  std::vector<GroupLine> lines;
  // Without companions there is no player line either, so send_group then sends an empty group.
  if (s.companions_joined == 0) return lines;
  lines.push_back({s.points, player_name});
  for (int i = 0; i < s.companions_joined; ++i)
    lines.push_back({s.companion_points[std::size_t(i)], companions[std::size_t(i)].name});
  return lines;
}

namespace {

void recover(Points& p, int steps) {
  p.hp = std::min(p.max_hp, p.hp + 2 * steps);
  p.mana = std::min(p.max_mana, p.mana + 3 * steps);
  p.move = std::min(p.max_move, p.move + 2 * steps);
}

}  // namespace

void pass_time(PanelState& s, int minutes) {
  s.minute = (s.minute + minutes) % 1440;
  // One step per 20 minutes, at least one, tripled asleep: a 60-minute wait gives 3 steps awake or
  // 9 asleep, so hp rises by 6 or 18, capped at max_hp.
  const int steps = std::max(1, minutes / minutes_per_command) * (s.asleep ? 3 : 1);
  recover(s.points, steps);
  for (int i = 0; i < s.companions_joined; ++i) recover(s.companion_points[std::size_t(i)], steps);
  // Spells lose the untripled step count and stop at 0; a 60-minute wait takes 3 commands off
  // each.
  for (int& left : s.spell_left) left = std::max(0, left - std::max(1, minutes / minutes_per_command));
}

void spend_step(PanelState& s, std::string_view area) {
  // The town and the docks cost 4 movement per step, anywhere else 7.
  const int cost = area == "Varnholm Town" || area == "Varnholm Docks" ? 4 : 7;
  s.points.move = std::max(0, s.points.move - cost);
  for (int i = 0; i < s.companions_joined; ++i) {
    Points& p = s.companion_points[std::size_t(i)];
    p.move = std::max(0, p.move - cost);
  }
}

bool recruit(PanelState& s) {
  if (s.companions_joined >= int(companions.size())) return false;
  // Companions join strictly in array order; their slot is reset to the start points, so one who
  // rejoins after disband comes back fresh.
  s.companion_points[std::size_t(s.companions_joined)] = companions[std::size_t(s.companions_joined)].start;
  ++s.companions_joined;
  return true;
}

// Only the count is cleared; companion_points keep their old values until recruit overwrites them.
void disband(PanelState& s) { s.companions_joined = 0; }

void take_blow(PanelState& s, int damage) {
  s.points.hp = std::max(1, s.points.hp - damage);
  for (int i = 0; i < s.companions_joined; ++i) {
    Points& p = s.companion_points[std::size_t(i)];
    // Companion i takes damage / (i + 2) in integer division: with 10 damage the first takes 5,
    // the second 3, the third 2.
    p.hp = std::max(1, p.hp - damage / (i + 2));
  }
}

bool gain_experience(PanelState& s, int fighter, int mage) {
  bool level = false;
  for (auto [slot, gain] : {std::pair{0, fighter}, std::pair{1, mage}}) {
    int& v = s.experience[std::size_t(slot)];
    v += gain;
    // Values are per mille; reaching 1000 takes 1000 off and reports a level, whichever class or
    // both.
    if (v >= 1000) {
      v -= 1000;
      level = true;
    }
  }
  return level;
}

namespace {

std::string joined(std::span<const int> values) {
  std::string s;
  // Each number is followed by a space, the last one too, so the text serves as a comparison key.
  for (int v : values) s += std::to_string(v) + " ";
  return s;
}

}  // namespace

void send_group(Message& out, PanelState& s, std::string_view player_name) {
  const std::vector<GroupLine> lines = group_lines(s, player_name);
  group(out, lines);
  std::string key;
  // The key holds each line's six point values and name, so any change in points or membership
  // changes it.
  for (const GroupLine& l : lines)
    key += joined(std::array{l.points.hp, l.points.max_hp, l.points.mana, l.points.max_mana, l.points.move,
                             l.points.max_move}) +
           std::string(l.name) + "\n";
  s.group_sent = key;
}

void send_status(Message& out, PanelState& s, RoomId room, std::string_view player_name) {
  points(out, s.points);
  sky(out, sky_view(room, s.overcast), s.minute, clock_text(s.minute));
  if (const std::string f = icon_flags(s); f != s.icons_sent) {
    icons(out, f);
    s.icons_sent = f;
  }
  if (const std::string x = joined(s.experience); x != s.experience_sent) {
    experience(out, s.experience);
    s.experience_sent = x;
  }
  // The group is sent while it changes, and once more (empty) when it is gone.
  const std::string before = s.group_sent;
  // send_group always writes and always updates group_sent, so it writes into a scratch message
  // that reaches out only when the key changed.
  Message group_out;
  send_group(group_out, s, player_name);
  if (s.group_sent != before) out.append(group_out);
}

}  // namespace demo

/*
 * Turns status values into the sentences used by read-out keys and tooltips. The local value()
 * helper formats one "word now of most" part, and each readout joins such parts.
 * status_value_tooltip takes the phrase status_tooltip returns for the pointer's bar and appends
 * the matching readout, choosing it by comparing strings.
 */
#include "panels/panel_readouts.h"

#include "automap/map_model.h"

namespace {

std::string value(std::string_view word, int now, int most) {
  std::string out(word);
  // A negative current value means "not heard yet" and leaves the maximum out. For example,
  // value("Mana", 40, 50) gives "Mana 40 of 50", and a current value of -1 gives "Mana unknown".
  if (now < 0) return out + " unknown";
  return out + " " + std::to_string(now) + " of " + std::to_string(most);
}

}  // namespace

std::string health_readout(const point_values& p) { return value("Health", p.hp, p.max_hp); }
std::string mana_readout(const point_values& p) { return value("Mana", p.mana, p.max_mana); }
std::string moves_readout(const point_values& p) { return value("Moves", p.move, p.max_move); }

std::string points_readout(const point_values& p) {
  return value("Health", p.hp, p.max_hp) + ", " + value("mana", p.mana, p.max_mana) + ", " +
         value("moves", p.move, p.max_move);
}

std::string experience_readout(const std::array<int, experience_slots>& experience) {
  // The first slot is the bar's: per mille of the way to the next level,
  // computed wide so a hostile value cannot overflow.
  const long long percent = (long long)experience[0] * 100 / 1000;
  // The percent is truncated: 999 per mille gives 99 percent, 1000 or more gives "Experience
  // full", and a negative value reads as 0 percent.
  if (percent >= 100) return "Experience full";
  return "Experience " + std::to_string(percent < 0 ? 0 : percent) + " percent";
}

std::string enemy_readout(std::string_view name, int percent) {
  // A negative percent or the placeholder name both read as "No enemy". Percents above 100 are
  // spoken as 100.
  if (percent < 0 || name.empty() || name == no_enemy_name) return "No enemy";
  return "Enemy " + std::string(name) + ", " + std::to_string(percent > 100 ? 100 : percent) + " percent";
}

std::string place_readout(std::string_view area, int exit_mask, std::string_view time) {
  static constexpr std::pair<int, const char*> names[] = {
      {map_exit::north, "north"}, {map_exit::northeast, "northeast"}, {map_exit::east, "east"},
      {map_exit::southeast, "southeast"}, {map_exit::south, "south"}, {map_exit::southwest, "southwest"},
      {map_exit::west, "west"}, {map_exit::northwest, "northwest"}, {map_exit::up, "up"},
      {map_exit::down, "down"}};
  // Exits are listed in the table's order, whatever order their bits come in. For example, north,
  // east and up gives "Exits north, east and up."; a single exit gets no "and".
  std::vector<const char*> exits;
  for (const auto& [bit, name] : names)
    if (exit_mask & bit) exits.push_back(name);
  std::string out;
  if (!area.empty()) out += "Area " + std::string(area) + ". ";
  if (exits.empty()) {
    out += "No exits.";
  } else {
    out += "Exits ";
    for (size_t i = 0; i < exits.size(); ++i) {
      // " and " goes before the last exit and ", " before every other one after the first.
      if (i > 0) out += i + 1 == exits.size() ? " and " : ", ";
      out += exits[i];
    }
    out += ".";
  }
  if (!time.empty()) out += " Time " + std::string(time) + ".";
  return out;
}

std::string group_readout(const std::vector<member_status>& members) {
  if (members.empty()) return "No group";
  std::string out = "Group:";
  for (const member_status& m : members) {
    out += " " + m.name + " " + value("health", m.hp, m.max_hp) + ", ";
    // A member without mana (a compact row) has none to tell.
    if (m.max_mana > 0) out += value("mana", m.mana, m.max_mana) + ", ";
    out += value("moves", m.move, m.max_move) + ".";
  }
  return out;
}

std::optional<std::string> status_value_tooltip(const status_display_model& m, const status_geometry& g, int x,
                                                int y) {
  const std::optional<std::string_view> what = status_tooltip(m.shown(), g, x, y);
  if (!what) return std::nullopt;
  std::string value;
  // These literals must match status_tooltip's returns exactly. Any phrase that matches none of
  // them falls through to the experience readout.
  if (*what == "Your current health.") value = health_readout(m.points());
  else if (*what == "Your current mana.") value = mana_readout(m.points());
  else if (*what == "Your current movement.") value = moves_readout(m.points());
  else if (*what == "Your current enemy's health.") value = enemy_readout(m.enemy_name(), m.enemy_percent());
  else value = experience_readout(m.experience());
  return std::string(*what) + " " + value + ".";
}

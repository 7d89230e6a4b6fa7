// The status panels' values as sentences: what the player hears on a
// read-out key and reads in the panels' tooltips.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/group_model.h"
#include "panels/status_display_model.h"

// "Health 80 of 100, mana 40 of 50, moves 90 of 100"; a value not heard yet
// is "unknown".
std::string points_readout(const point_values& p);
std::string health_readout(const point_values& p);
std::string mana_readout(const point_values& p);
std::string moves_readout(const point_values& p);
// "Experience 45 percent" (of the way to the next level), "full" at the end.
std::string experience_readout(const std::array<int, experience_slots>& experience);
// "Enemy goblin, 60 percent" or "No enemy".
std::string enemy_readout(std::string_view name, int percent);
// "Area Old Town. Exits north, east and up. Time 7:30 am"; parts not known
// are left out ("No exits" when there is none).
std::string place_readout(std::string_view area, int exit_mask, std::string_view time);
// "Group: Aldric health 20 of 30, mana 5 of 10, moves 7 of 9. Bera ..." or
// "No group".
std::string group_readout(const std::vector<member_status>& members);

// The status display's tooltip at (x, y): what the bar under it shows, then
// its value; nothing off the bars.
std::optional<std::string> status_value_tooltip(const status_display_model& m, const status_geometry& g, int x,
                                                int y);

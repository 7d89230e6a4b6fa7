/*
 * Checks the sentences built from panel values: the points, health, experience, enemy, place and
 * group readouts, and the tooltip that pairs a bar's purpose with its value. Unknown and
 * out-of-range inputs are pinned down along with ordinary ones.
 */
#include "panels/panel_readouts.h"

#include <gtest/gtest.h>

#include "automap/map_model.h"

TEST(PanelReadouts, PointsExperienceAndEnemy) {
  EXPECT_EQ(points_readout({80, 100, 40, 50, 90, 100}), "Health 80 of 100, mana 40 of 50, moves 90 of 100");
  EXPECT_EQ(points_readout({}), "Health unknown, mana unknown, moves unknown");
  EXPECT_EQ(health_readout({3, 9, 0, 0, 0, 0}), "Health 3 of 9");
  struct row {
    int per_mille;
    const char* text;
  };
  // Per-mille values are cut, not rounded, to percent: 455 gives 45 and 999 gives 99. Only 1000
  // and above read full, and negatives read 0.
  for (const row& r : {row{0, "Experience 0 percent"}, row{455, "Experience 45 percent"},
                       row{999, "Experience 99 percent"}, row{1000, "Experience full"},
                       row{-5, "Experience 0 percent"}, row{2147483647, "Experience full"}}) {
    std::array<int, experience_slots> xp{};
    xp[0] = r.per_mille;
    EXPECT_EQ(experience_readout(xp), r.text) << r.per_mille;
  }
  EXPECT_EQ(enemy_readout("a grey wolf", 55), "Enemy a grey wolf, 55 percent");
  // A percent above 100 is clamped, while a negative one reads as no enemy even when a name is
  // given.
  EXPECT_EQ(enemy_readout("a grey wolf", 500), "Enemy a grey wolf, 100 percent");
  EXPECT_EQ(enemy_readout(no_enemy_name, 55), "No enemy");
  EXPECT_EQ(enemy_readout("a grey wolf", -1), "No enemy");
}

TEST(PanelReadouts, PlaceAndGroup) {
  EXPECT_EQ(place_readout("Old Town", map_exit::north, "12:00 pm"), "Area Old Town. Exits north. Time 12:00 pm.");
  // An empty area or time drops its whole sentence.
  EXPECT_EQ(place_readout("", map_exit::north | map_exit::east | map_exit::down, ""), "Exits north, east and down.");
  EXPECT_EQ(place_readout("Moor", 0, ""), "Area Moor. No exits.");
  EXPECT_EQ(group_readout({}), "No group");
  std::vector<member_status> members(2);
  members[0] = {10, 20, 5, 10, 7, 9, 0, "Bera"};
  // Cole's mana maximum is 0, so his mana is left out of the sentence.
  members[1] = {1, 2, 0, 0, 3, 4, 1, "Cole"};
  EXPECT_EQ(group_readout(members),
            "Group: Bera health 10 of 20, mana 5 of 10, moves 7 of 9. Cole health 1 of 2, moves 3 of 4.");
}

TEST(PanelReadouts, BarTooltipsCarryTheValues) {
  status_display_model m;
  m.show_parts({true, true, true});
  m.read_hp("80 100 40 50 90 100");
  status_geometry g;
  g.bar_width = 50;
  g.bar_height = 8;
  // The bars start at x 0, 100 and 200 and are 50 wide. The lower row spans y 20 to 28 and the
  // upper row starts at y 0, where the health column is the enemy's bar.
  g.hp_x = 0, g.mana_x = 100, g.move_x = 200, g.experience_x = 300;
  g.lower_bar_y = 20, g.upper_bar_y = 0;
  EXPECT_EQ(status_value_tooltip(m, g, 10, 22), "Your current health. Health 80 of 100.");
  EXPECT_EQ(status_value_tooltip(m, g, 110, 22), "Your current mana. Mana 40 of 50.");
  EXPECT_EQ(status_value_tooltip(m, g, 210, 22), "Your current movement. Moves 90 of 100.");
  EXPECT_EQ(status_value_tooltip(m, g, 10, 2), "Your current enemy's health. No enemy.");
  // x 80 is past the health bar's end at 50, and y 40 is below both rows.
  EXPECT_EQ(status_value_tooltip(m, g, 80, 40), std::nullopt);
}

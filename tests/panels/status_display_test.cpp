/*
 * Tests the status display model and its layout. read_hp, read_xpp and read_enemyhp parse payloads
 * into stored values and report whether anything changed. layout_status_display fits bars and
 * label templates to a width and to one or two rows, and status_texts and status_tooltip place
 * labels and tooltips against that geometry. The model is filled by the read calls before texts
 * are built, and the parts passed to the layout and to tooltips decide which bars exist.
 */
#include "panels/status_display_model.h"

#include <gtest/gtest.h>

#include "buttons/fixed_pitch.h"

namespace {
const status_parts bars_and_exp{true, true, false};
const status_parts everything{true, true, true};
}  // namespace

TEST(StatusDisplay, HitPointsPayloads) {
  status_display_model m;
  // read_hp returns true when the stored values change.
  EXPECT_TRUE(m.read_hp("120 200 50 100 80 80"));
  EXPECT_EQ(m.points(), (point_values{120, 200, 50, 100, 80, 80}));
  // Any whitespace separates the numbers.
  EXPECT_FALSE(m.read_hp("120 200\t50\n100 80 80")) << "the same six values draw nothing";
  // Two numbers are stored at once but draw nothing.
  EXPECT_FALSE(m.read_hp("7 9"));
  EXPECT_EQ(m.points(), (point_values{7, 9, 50, 100, 80, 80}));
  // The next complete set is compared with what was there before it.
  EXPECT_TRUE(m.read_hp("7 9 50 100 80 80 extra"));
  EXPECT_TRUE(m.read_hp("x 1 2 3 4 5"));
  EXPECT_EQ(m.points().hp, 0) << "a word that is not a number reads 0";
  m.reset();
  EXPECT_EQ(m.points(), point_values{});
}

TEST(StatusDisplay, PointTextsAndFills) {
  const point_values p{120, 200, 50, 100, 80, 80};
  struct text_case {
    int style;
    std::string hp, mana, move;
  };
  // Style 0 pads values to three places and spells out mana and move, style 1 shortens the labels,
  // and style 2 drops the maximum.
  const text_case cases[] = {
      {0, " hp: 120/200", " mana:  50/100", " move:  80/80"},
      {1, " hp: 120/200", " mn:  50/100", " mv:  80/80"},
      {2, " hp: 120", " mn:  50", " mv:  80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hp_text(p, c.style), c.hp) << c.style;
    EXPECT_EQ(mana_text(p, c.style), c.mana) << c.style;
    EXPECT_EQ(move_text(p, c.style), c.move) << c.style;
  }
  struct fill_case {
    int value, maximum, fill;
  };
  // The fill is width * value / maximum, clamped: 120 of 200 in a width of 100 gives 60, and int
  // max still gives full.
  const fill_case fills[] = {
      {120, 200, 60}, {50, 100, 50}, {80, 80, 100},
      {5, 0, 100},     // a maximum of 0 counts as 1
      {-5, 10, 0},     // negative: empty
      {300, 200, 100}, // above the maximum: full
      {2147483647, 1, 100},
  };
  for (const auto& f : fills) EXPECT_EQ(point_fill(100, f.value, f.maximum), f.fill) << f.value << "/" << f.maximum;
  // enemy_fill takes a percent of the width, clamped to the range 0 to 100.
  EXPECT_EQ(enemy_fill(100, 73), 73);
  EXPECT_EQ(enemy_fill(100, 150), 100);
  EXPECT_EQ(enemy_fill(100, -1), 0);
  EXPECT_EQ(point_fill(-5, 1, 1), 0) << "a bar with no room stays empty";
  EXPECT_EQ(experience_fill(0, 1000), 0);
}

TEST(StatusDisplay, Experience) {
  status_display_model m;
  EXPECT_TRUE(m.read_xpp("250 990 40"));
  // Values are stored largest first, so a reordered set counts as no change.
  EXPECT_EQ(m.experience(), (std::array<int, 8>{990, 250, 40, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(m.read_xpp("40 250 990")) << "the same values in another order";
  EXPECT_EQ(experience_text(990, 0), " exp: 99%");
  EXPECT_EQ(experience_text(1000, 0), " exp: FULL");
  EXPECT_EQ(experience_text(1000, 1), " xp: FULL");
  EXPECT_EQ(experience_text(-20, 2), " xp: 0%");
  EXPECT_EQ(experience_text(2147483647, 0), " exp: FULL");
  EXPECT_TRUE(m.read_xpp("1 2 3 4 5 6 7 8 9 10"));
  // Of the ten words, 1 to 8 are kept and then sorted largest first.
  EXPECT_EQ(m.experience(), (std::array<int, 8>{8, 7, 6, 5, 4, 3, 2, 1})) << "only eight values are read";
  // experience_fill takes its second argument in per mille: 84 * 500 / 1000 = 42.
  EXPECT_EQ(experience_fill(84, 500), 42);
}

TEST(StatusDisplay, Enemy) {
  status_display_model m;
  using effect = status_display_model::effect;
  // The effect's first member is redraw. A bare number updates the percent without a redraw.
  EXPECT_EQ(m.read_enemyhp("73 a moor  wolf", everything), (effect{true, true}));
  EXPECT_EQ(m.enemy_percent(), 73);
  EXPECT_EQ(m.enemy_name(), "a moor  wolf") << "blanks inside the name are kept";
  EXPECT_EQ(m.read_enemyhp("50", everything), effect{}) << "a number only: stored, nothing drawn";
  EXPECT_EQ(m.enemy_percent(), 50);
  // The same percent and name as stored give no redraw.
  EXPECT_EQ(m.read_enemyhp("50 a moor  wolf", everything), (effect{false, true}));
  EXPECT_EQ(m.read_enemyhp("40 a moor  wolf", everything), (effect{true, true}));
  EXPECT_EQ(m.read_enemyhp("40 a moor  wolf", status_parts{}), (effect{false, false})) << "nothing switched on";
  m.show_parts(everything);
  // An empty payload clears the enemy to a percent of -1 and the placeholder name.
  EXPECT_EQ(m.read_enemyhp("", status_parts{true, true, false}), (effect{false, true}));
  EXPECT_FALSE(m.shown().enemy) << "the enemy part is switched off with its setting";
  EXPECT_EQ(m.enemy_name(), "(no enemy)");
  EXPECT_EQ(m.enemy_percent(), -1);
  EXPECT_EQ(m.read_enemyhp("", everything).redraw, true);
}

TEST(StatusDisplay, EnemyNameIsOneLineWithControlBytesBlank) {
  const struct {
    std::string_view payload;
    std::string_view name;
  } cases[] = {
      {"50 Rat\nSECOND LINE", "Rat SECOND LINE"},
      {"50 Rat\r\n", "Rat  "},
      {"50 a\tgrey\x7fwolf", "a grey wolf"},
      {"50 \x01\x1f", "  "},
  };
  for (const auto& c : cases) {
    status_display_model m;
    EXPECT_TRUE(m.read_enemyhp(c.payload, everything).redraw) << c.payload;
    EXPECT_EQ(m.enemy_name(), c.name) << c.payload;
    // The same name again is no change.
    EXPECT_FALSE(m.read_enemyhp(c.payload, everything).redraw) << c.payload;
  }
}

TEST(StatusDisplay, LabelStyleByWidth) {
  // Seven-pixel characters: the style-0 templates with experience measure
  // 112 + 126 + 126 + 77, style 1 98 + 98 + 98 + 63, style 2 70 x 3 + 63.
  const auto m = fixed_pitch();
  struct width_case {
    int w;
    int style, bar;
  };
  // Bar width is the width less 20 and the templates, over four: (800 - 20 - 441) / 4 = 84 for
  // style 0, (772 - 20 - 357) / 4 = 98 for style 1, and (632 - 20 - 273) / 4 = 84 for style 2.
  const width_case cases[] = {
      {800, 0, 84}, {773, 0, 78}, {772, 1, 98},   // (772 - 461) / 4 = 77 is not above 77
      {633, 1, 64}, {632, 2, 84},
      {489, 2, 49}, {488, 3, 109},                 // no text: (488 - 50) / 4
      {100, 3, 15},                                // never narrower than 15
  };
  for (const auto& c : cases) {
    const auto g = layout_status_display(c.w, 21, bars_and_exp, m);
    EXPECT_EQ(g.label_style, c.style) << c.w;
    EXPECT_EQ(g.bar_width, c.bar) << c.w;
  }
  const auto g = layout_status_display(800, 21, bars_and_exp, m);
  EXPECT_EQ(g.hp_x, 10);
  // Each bar is followed by its label template, so mana starts after 84 of bar and 112 of health
  // text.
  EXPECT_EQ(g.mana_x, 10 + 84 + 112);
  EXPECT_EQ(g.move_x, 206 + 84 + 126);
  EXPECT_EQ(g.experience_x, 416 + 84 + 126);
  // A wide font: even values alone leave no room, so bars of (800 - 50) / 4.
  const auto wide = layout_status_display(800, 21, bars_and_exp, fixed_pitch(20));
  EXPECT_EQ(wide.label_style, 3);
  EXPECT_EQ(wide.bar_width, 187);
  EXPECT_EQ(wide.mana_x, 207);
  EXPECT_EQ(wide.experience_x, 601);
}

TEST(StatusDisplay, RowsAndEnemyPath) {
  const auto m = fixed_pitch();
  const auto two = layout_status_display(800, 42, everything, m);
  // At 42 rows each row is 21 high. Bars start 5 and texts 4 below each row's top.
  EXPECT_EQ(two.bar_height, 10);
  EXPECT_EQ(two.upper_bar_y, 5);
  EXPECT_EQ(two.lower_bar_y, 26);
  EXPECT_EQ(two.upper_text_y, 4);
  EXPECT_EQ(two.lower_text_y, 25);
  // With the enemy shown three bars share the width, a seventh at least.
  EXPECT_EQ(two.bar_width, (800 - 364 - 20) / 3);
  EXPECT_EQ(two.mana_x, 10 + 138 + 112);
  EXPECT_EQ(two.experience_x, two.move_x);
  const auto one = layout_status_display(800, 21, bars_and_exp, m);
  EXPECT_EQ(one.bar_height, 10);
  // With one row, the upper and lower positions coincide.
  EXPECT_EQ(one.lower_bar_y, 5);
  EXPECT_EQ(one.upper_bar_y, 5);
  EXPECT_EQ(one.lower_text_y, 4);
  // Experience alone: one bar of two thirds.
  const auto exp_only = layout_status_display(600, 21, status_parts{false, true, false}, m);
  EXPECT_EQ(exp_only.experience_x, 10);
  // 600 * 2 / 3 = 400.
  EXPECT_EQ(exp_only.bar_width, 400);
}

TEST(StatusDisplay, TextsAndTooltips) {
  status_display_model m;
  m.show_parts(everything);
  m.read_hp("120 200 50 100 80 80");
  m.read_xpp("500");
  m.read_enemyhp("73 a moor wolf", everything);
  const auto g = layout_status_display(800, 42, everything, fixed_pitch());
  const auto texts = status_texts(m, g);
  ASSERT_EQ(texts.size(), 5u);
  // Texts start one pixel past the bar's end, which is at 10 + 138.
  EXPECT_EQ(texts[0], (status_text{10 + 138 + 1, 25, " hp: 120/200"}));
  EXPECT_EQ(texts[3], (status_text{g.experience_x + 138 + 1, 4, " exp: 50%"})) << "beside the enemy: upper row";
  EXPECT_EQ(texts[4], (status_text{10 + 138 + 1, 4, " a moor wolf"}));

  struct tip_case {
    int x, y;
    std::optional<std::string_view> tip;
  };
  // A bar spans x 10 to 148 and y 26 to 36 inclusive, for a bar width of 138 and a height of 10.
  const tip_case tips[] = {
      {10, 26, "Your current health."},
      {148, 36, "Your current health."},   // both ends of the bar count
      {149, 26, std::nullopt},
      {g.mana_x + 5, 30, "Your current mana."},
      {g.move_x, 26, "Your current movement."},
      {20, 5, "Your current enemy's health."},
      {5, 5, std::nullopt},
  };
  for (const auto& t : tips) EXPECT_EQ(status_tooltip(m.shown(), g, t.x, t.y), t.tip) << t.x << "," << t.y;
  // Without the enemy the upper bars are the experience bar.
  const auto g1 = layout_status_display(800, 21, bars_and_exp, fixed_pitch());
  EXPECT_EQ(status_tooltip(bars_and_exp, g1, g1.experience_x + 1, 6),
            "Your accumulated experience towards your next level.");
  m.show_parts({m.shown().bars, false, false});
  // fixed_pitch(20) forces style 3.
  EXPECT_EQ(status_texts(m, layout_status_display(800, 21, m.shown(), fixed_pitch(20))).size(), 0u) << "style 3: no text";
}

/*
 * Tests the group panel model. read_group turns the group payload, one member per line of six
 * integers and a name, into member_status values or nullopt. measure_group_rows gives full and
 * compact row heights for a font size. group_panel_height, group_row_places and group_member_at
 * lay the rows out down the panel, and layout_group_row and group_fill place and size the bars
 * within a row. In the place tests a name marked with dashes (kind 2) gets a compact row.
 */
#include "panels/group_model.h"

#include <gtest/gtest.h>

namespace {
// Shared by the tests below so that every height and position is derived from the same row sizes.
const group_rows rows13 = measure_group_rows(13);  // full 20, compact 11
}

TEST(GroupDisplay, Payloads) {
  const auto three = read_group("100 100 50 50 80 80 Ayla\n90 100 40 50 70 80 Borin the Bold\n10 20 5 10 8 8 -Cat-");
  ASSERT_TRUE(three.has_value());
  const std::vector<member_status>& members = *three;
  ASSERT_EQ(members.size(), 3u);
  // Fields run in payload order: the six numbers, then the kind from the name's marker, then the
  // bare name.
  const member_status ayla{100, 100, 50, 50, 80, 80, 0, "Ayla"};
  const member_status cat{10, 20, 5, 10, 8, 8, 2, "Cat"};
  EXPECT_EQ(members[0], ayla);
  EXPECT_EQ(members[1].name, "Borin the Bold");
  EXPECT_EQ(members[2], cat) << "both dashes dropped";

  struct name_case {
    std::string_view payload;
    int kind;
    std::string_view name;
  };
  // Dots give kind 1 and dashes kind 2. Only the outermost marker characters go, so "-Fox is
  // -here-" keeps its inner dash. A trailing "\r\n" is stripped, signed numbers are accepted, and
  // a lone dash gives an empty name.
  const name_case names[] = {
      {"1 1 1 1 1 1 .Dog.", 1, "Dog"},
      {"1 1 1 1 1 1 -Eel\r\n", 2, "Eel"},
      {"1 1 1 1 1 1 -Fox is -here-", 2, "Fox is -here"},
      {"+5 -3 1 1 1 1 Gnu", 0, "Gnu"},
      {"1 1 1 1 1 1 -", 2, ""},
  };
  for (const auto& n : names) {
    const auto g = read_group(n.payload);
    ASSERT_TRUE(g.has_value()) << n.payload;
    EXPECT_EQ(g->front().kind, n.kind) << n.payload;
    EXPECT_EQ(g->front().name, n.name) << n.payload;
  }
  EXPECT_EQ(read_group("+5 -3 1 1 1 1 Gnu")->front().max_hp, -3);

  // An invalid first line: nothing (the panel hides).
  for (std::string_view bad : {"", "abc", "1 2 3 4 5 Ann", "1 2 3 4 5 - 6 Ann", "1 1 1 1 1 1", "\n1 1 1 1 1 1 A"})
    EXPECT_EQ(read_group(bad), std::nullopt) << bad;
  // An invalid later line ends the list.
  const auto cut = read_group("1 1 1 1 1 1 A\nx\n1 1 1 1 1 1 B");
  ASSERT_TRUE(cut.has_value());
  // The valid "B" after the bad "x" is lost, because reading stops at the first bad line.
  EXPECT_EQ(cut->size(), 1u);
}

TEST(GroupDisplay, RowsAndHeight) {
  EXPECT_EQ(rows13, (group_rows{20, 11}));
  const auto g = *read_group("1 1 1 1 1 1 Ayla\n1 1 1 1 1 1 Borin\n1 1 1 1 1 1 -Cat");
  // 2 + 1 + 40 + 11 + 1 + 6 = 61 for two full rows and one compact row.
  EXPECT_EQ(group_panel_height(g, rows13), 2 + 1 + 2 * 20 + 11 + 1 + 6);
  const auto places = group_row_places(g, rows13);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0], (group_row_place{1, 20, std::nullopt}));
  // Each full row starts one pixel below the one above: 1 + 20 + 1 = 22.
  EXPECT_EQ(places[1], (group_row_place{22, 20, std::nullopt}));
  EXPECT_EQ(places[2], (group_row_place{47, 11, 44})) << "a separator and four pixels before the third";
  // A compact first row has no line above it, only the three pixels.
  const auto first = group_row_places(*read_group("1 1 1 1 1 1 -Cat\n1 1 1 1 1 1 -Dog"), rows13);
  EXPECT_EQ(first[0], (group_row_place{4, 11, std::nullopt}));
  // 4 + 11 + 1 = 16: compact rows also leave one pixel between them.
  EXPECT_EQ(first[1], (group_row_place{16, 11, std::nullopt}));
  // A single full member: 1 + 20 + 1 = 22.
  EXPECT_EQ(group_panel_height(*read_group("1 1 1 1 1 1 A"), rows13), 22);
  // At the bottom of the side column the panel grows upwards.
  EXPECT_EQ(group_panel_y(100, 22, 61, true), 61);
  // 61 is the three-member height from above; only with the bottom flag set does the result move
  // off the 100 passed first.
  EXPECT_EQ(group_panel_y(100, 22, 61, false), 100);
}

TEST(GroupDisplay, RowGeometry) {
  // A 160-pixel panel: rows 158 wide; stacked bars 7 * 155 / 16 - 3 = 64
  // wide, side by side 155 / 3 - 3 = 48.
  struct row_case {
    group_place place;
    int setting, kind, row_height;
    group_row_layout expect;
  };
  // With setting 1 the three bars are stacked at y 3, 9 and 15; with setting 2 they sit side by
  // side at x 4, 55 and 106, each 48 + 3 apart. Compact rows drop the middle bar and use bars 4
  // high.
  const row_case cases[] = {
      {group_place::column, 1, 0, 20, {70, 5, {4, 3, 64, 5}, group_bar{4, 9, 64, 5}, {4, 15, 64, 5}, false}},
      {group_place::column, 2, 0, 20, {3, 1, {4, 14, 48, 5}, group_bar{55, 14, 48, 5}, {106, 14, 48, 5}, true}},
      {group_place::column, 1, 2, 11, {70, 1, {4, 2, 64, 4}, std::nullopt, {4, 7, 64, 4}, false}},
      {group_place::embedded, 2, 0, 20, {130, 1, {4, 14, 48, 5}, group_bar{55, 14, 48, 5}, {106, 14, 48, 5}, true}},
      {group_place::embedded, 2, 1, 11, {130, 1, {4, 2, 48, 4}, std::nullopt, {4, 7, 48, 4}, false}},
      {group_place::embedded, 1, 0, 20, {70, 5, {4, 3, 64, 5}, group_bar{4, 9, 64, 5}, {4, 15, 64, 5}, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(layout_group_row(1, 1, 158, c.row_height, c.kind, c.place, c.setting, 28, 13), c.expect)
        << int(c.place) << " " << c.setting << " " << c.kind;
  // A tiny panel still has bars of a pixel.
  EXPECT_EQ(layout_group_row(1, 1, 4, 3, 0, group_place::column, 1, 28, 13).hp.width, 1);
  // group_fill scales width by value over maximum: 64 * 50 / 100 = 32. A zero maximum fills fully,
  // a negative value or width gives 0, and a huge value is held to the width.
  EXPECT_EQ(group_fill(64, 50, 100), 32);
  EXPECT_EQ(group_fill(64, 5, 0), 64);
  EXPECT_EQ(group_fill(64, -1, 10), 0);
  EXPECT_EQ(group_fill(-3, 5, 10), 0);
  EXPECT_EQ(group_fill(64, 2147483647, 1), 64);
}

TEST(GroupDisplay, Tooltips) {
  const auto g = *read_group("1 1 1 1 1 1 Ayla\n1 1 1 1 1 1 Borin\n1 1 1 1 1 1 -Cat");
  struct hover_case {
    int y;
    std::optional<size_t> member;
  };
  // The pixel below a row still belongs to that row (21 to member 0, 42 to member 1). The compact
  // third row spans 47 to 57, so 58 is past the last member.
  const hover_case cases[] = {{1, 0}, {21, 0}, {22, 1}, {42, 1}, {47, 2}, {57, 2}, {58, std::nullopt}, {200, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(group_member_at(g, rows13, c.y), c.member) << c.y;
  // The tooltip quotes the bare name.
  EXPECT_EQ(group_tooltip(g[1]), "Status for group member 'Borin'.");
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/channel_list.h"

namespace {

std::vector<std::string> names(const channel_list& list) {
  std::vector<std::string> out;
  for (const channel_entry& c : list.channels()) out.push_back(c.name);
  return out;
}

int id_of(const channel_list& list, std::string_view name) {
  const channel_entry* e = list.find(name);
  return e ? e->id : -1;
}

}  // namespace

TEST(channel_list, FirstDiversionMakesAllThenTheChannelWithAllShown) {
  channel_list list;
  const std::vector<int> made = list.divert("gossip");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(names(list), (std::vector<std::string>{"(all)", "gossip"}));
  EXPECT_EQ(list.selected(), id_of(list, "(all)"));
  EXPECT_EQ(list.all_channel(), made[0]);
  EXPECT_EQ(list.diversion(), made[1]);
  EXPECT_EQ(list.look(made[0]), tab_look::active);
  EXPECT_EQ(list.look(made[1]), tab_look::read);
  // The same name again makes nothing new.
  EXPECT_TRUE(list.divert("gossip").empty());
}

TEST(channel_list, SortedByBytesAndCaseMatters) {
  channel_list list;
  for (const char* n : {"ooc", "Ooc", "auction", "OOC", "Zed", "ooc"}) list.divert(n);
  // "(" sorts before capitals, capitals before small letters.
  EXPECT_EQ(names(list), (std::vector<std::string>{"(all)", "OOC", "Ooc", "Zed", "auction", "ooc"}));
}

TEST(channel_list, LongNamesAreCutAndFoundByTheCutName) {
  channel_list list;
  const std::string longer(60, 'x');
  list.divert(longer);
  list.divert(longer);
  list.divert(longer + "y");
  ASSERT_EQ(list.channels().size(), 2u) << "one channel for the long name, however often it comes";
  EXPECT_EQ(list.channels()[1].name, std::string(channel_name_limit, 'x'));
  EXPECT_EQ(list.diversion(), list.channels()[1].id);
}

TEST(channel_list, TextReachesTheChannelAndAllAndMarksWhatIsNotShown) {
  struct step {
    const char* divert;  // null: no "chdiv" before this text
    bool clear_first;
    std::vector<std::string> targets;
    std::vector<std::string> newly_unread;
  };
  const std::vector<step> steps = {
      {nullptr, false, {}, {}},                             // before any diversion: dropped
      {"gossip", false, {"gossip", "(all)"}, {"gossip"}},   // (all) is shown
      {nullptr, false, {"gossip", "(all)"}, {}},            // already unread
      {"trade", false, {"trade", "(all)"}, {"trade"}},
      {"(all)", false, {"(all)"}, {}},                      // (all) once, not twice
      {nullptr, true, {}, {}},                              // after a clear: dropped until the next chdiv
      {"trade", false, {"trade", "(all)"}, {"trade"}},
  };
  channel_list list;
  for (const step& s : steps) {
    if (s.clear_first) list.clear();
    if (s.divert) list.divert(s.divert);
    std::vector<int> newly;
    std::vector<std::string> got, got_newly;
    for (int id : list.take_text(&newly)) got.push_back(list.entry(id)->name);
    for (int id : newly) got_newly.push_back(list.entry(id)->name);
    EXPECT_EQ(got, s.targets) << (s.divert ? s.divert : "-");
    EXPECT_EQ(got_newly, s.newly_unread) << (s.divert ? s.divert : "-");
  }
}

TEST(channel_list, AllIsMarkedUnreadWhenAnotherChannelIsShown) {
  channel_list list;
  list.divert("gossip");
  const int gossip = id_of(list, "gossip"), all = id_of(list, "(all)");
  list.select(gossip);
  std::vector<int> newly;
  list.take_text(&newly);
  EXPECT_EQ(newly, std::vector<int>{all});
  EXPECT_EQ(list.look(all), tab_look::unread);
  EXPECT_EQ(list.look(gossip), tab_look::active);
  list.select(all);
  EXPECT_EQ(list.look(all), tab_look::active);
  list.select(gossip);
  EXPECT_EQ(list.look(all), tab_look::read) << "the click cleared the mark";
}

TEST(channel_list, EndOfDiversionDropsText) {
  channel_list list;
  list.divert("gossip");
  list.end_diversion();
  EXPECT_TRUE(list.take_text().empty());
}

TEST(channel_list, PagesKeepTheirOwnSelection) {
  channel_list list;
  list.divert("a");
  list.divert("b");
  const int all = id_of(list, "(all)"), a = id_of(list, "a"), b = id_of(list, "b");
  list.move_to_other_page(b);
  EXPECT_EQ(list.on_page(0), (std::vector<int>{all, a}));
  EXPECT_EQ(list.on_page(1), std::vector<int>{b});
  list.select(a);
  list.flip_page();
  EXPECT_EQ(list.current_page(), 1);
  EXPECT_EQ(list.selected(), b) << "the first channel of the new page";
  list.flip_page();
  EXPECT_EQ(list.selected(), a) << "page 0 remembers its selection";
  // The shown channel moved away: the first of the page takes over.
  list.move_to_other_page(a);
  EXPECT_EQ(list.selected(), all);
}

TEST(channel_list, PageWithoutTabsHasNoSelectionAndNewChannelsLandOnTheCurrentPage) {
  channel_list list;
  list.divert("a");
  for (int id : list.on_page(0)) list.move_to_other_page(id);
  EXPECT_EQ(list.selected(), -1);
  EXPECT_TRUE(list.on_page(0).empty());
  list.flip_page();
  EXPECT_NE(list.selected(), -1);
  list.divert("b");
  EXPECT_EQ(list.entry(id_of(list, "b"))->page, 1);
}

// Control+Tab walks every tab, the current page's first, flipping the page
// where the next tab lives on the other one; Control+Shift+Tab walks back.
// A tab reached this way is read, as after a click.
TEST(channel_list, CycleWalksBothPagesRoundAndReadsTheTab) {
  channel_list list;
  list.divert("a");
  list.divert("b");
  list.divert("c");
  const int all = id_of(list, "(all)"), a = id_of(list, "a"), b = id_of(list, "b"), c = id_of(list, "c");
  list.move_to_other_page(c);
  list.take_text();  // text for "c": unread on page 1
  ASSERT_EQ(list.look(c), tab_look::unread);
  struct step {
    int direction;
    int shown;
    int page;
  };
  const step steps[] = {{+1, a, 0}, {+1, b, 0}, {+1, c, 1}, {+1, all, 0}, {-1, c, 1}, {-1, b, 0}, {-1, a, 0}};
  for (const step& s : steps) {
    list.cycle(s.direction);
    EXPECT_EQ(list.selected(), s.shown) << "towards " << s.shown;
    EXPECT_EQ(list.current_page(), s.page) << "towards " << s.shown;
    EXPECT_EQ(list.look(s.shown), tab_look::active);
  }
  EXPECT_EQ(list.look(c), tab_look::read) << "seen once, read";
  channel_list none;
  none.cycle(+1);
  EXPECT_EQ(none.selected(), -1);
}

TEST(channel_list, ClearKeepsThePage) {
  channel_list list;
  list.divert("a");
  list.flip_page();
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.current_page(), 1);
  EXPECT_EQ(list.selected(), -1);
  EXPECT_EQ(list.diversion(), -1);
  EXPECT_EQ(list.all_channel(), -1);
  list.divert("b");
  EXPECT_EQ(names(list), (std::vector<std::string>{"(all)", "b"}));
}

TEST(channel_tabs, TenTabsInFourHundredPixelsShareTheWidth) {
  struct row {
    int width, text_width, text_height, tabs;
    int tab_width;
    int shown;
  };
  // Tab height 16 (text 12): tab space = width - 17.
  const row rows[] = {
      {400, 200, 12, 10, (400 - 17) / 10 - 2, 10},  // 36: the share
      {400, 20, 12, 10, 20 + 12, 10},              // never wider than the measured digits plus the text height
      {400, 500, 12, 0, 400 - 17 - 2, 0},          // no tabs counts as one (the placeholder)
      {10, 200, 12, 10, 1, 1},                     // never below one pixel; one tab in a one-pixel row
      {400, 200, 12, 300, 16, 384 / 18},           // never narrower than high: the row holds what fits
      {400, 200, 12, 10000, 16, 384 / 18},
  };
  for (const row& r : rows) {
    const channel_tab_layout l = layout_channel_tabs(5, 0, r.width, 300, r.text_width, r.text_height, r.tabs);
    EXPECT_EQ(l.tab_width, r.tab_width) << r.width << " " << r.tabs;
    ASSERT_EQ(int(l.tabs.size()), r.shown) << r.width << " " << r.tabs;
    if (r.width > 17 && r.shown > 0) {
      EXPECT_LE(l.tabs.back().x + l.tabs.back().width, l.paging_button.x - 1) << "the row ends before the paging button";
    }
    for (int i = 0; i < r.shown; ++i) {
      EXPECT_EQ(l.tabs[size_t(i)], (tab_rect{5 + 1 + i * (r.tab_width + 2), 1, r.tab_width, 16}));
    }
  }
}

TEST(channel_tabs, PlacesAroundTheTabRow) {
  const channel_tab_layout l = layout_channel_tabs(0, 0, 400, 200, 200, 12, 3);
  EXPECT_EQ(l.tab_height, 16);
  EXPECT_EQ(l.paging_button, (tab_rect{383 + 2, 2, 12, 12}));
  EXPECT_EQ(l.placeholder_tab, (tab_rect{1, 1, l.tab_width, 16}));
  EXPECT_EQ(l.display, (tab_rect{0, 17, 400, 183}));
  EXPECT_EQ(l.tab_paging_button, (tab_rect{l.tab_width - 16 + 2, 3, 10, 10}));
}

TEST(channel_tabs, TopLinesOpenUnderTheTab) {
  const joined_top_lines l = top_lines_under_tab(10, 50, 200);
  EXPECT_EQ(l.outer, (std::vector<line_span>{{0, 12}, {48, 200}}));
  EXPECT_EQ(l.inner, (std::vector<line_span>{{1, 11}, {49, 199}}));
  // A tab past the display's right end leaves the lines whole.
  const joined_top_lines past = top_lines_under_tab(300, 340, 200);
  EXPECT_EQ(past.outer, (std::vector<line_span>{{0, 200}}));
  EXPECT_EQ(past.inner, (std::vector<line_span>{{1, 199}}));
  // A tab reaching past the right end: no empty piece after it.
  const joined_top_lines across = top_lines_under_tab(190, 230, 200);
  EXPECT_EQ(across.outer, (std::vector<line_span>{{0, 192}}));
  EXPECT_EQ(across.inner, (std::vector<line_span>{{1, 191}}));
}

TEST(channel_tabs, TheRowFollowsTheSelectionAndStaysFull) {
  struct row {
    int tabs, fit, selected, first;
    int expected;
  };
  const row rows[] = {
      {50, 10, 0, 0, 0},     // the start
      {50, 10, 9, 0, 0},     // the last of the row: no move
      {50, 10, 10, 0, 1},    // one past: the row moves by one
      {50, 10, 30, 0, 21},   // far past: the selection ends the row
      {50, 10, 3, 21, 3},    // before the row: the selection starts it
      {50, 10, -1, 21, 21},  // nothing selected: the row stays
      {50, 10, -1, 45, 40},  // fewer left than fit: the row keeps full
      {5, 10, 4, 3, 0},      // all fit: from the first
      {0, 10, -1, 7, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(tab_row_first(r.tabs, r.fit, r.selected, r.first), r.expected)
        << r.tabs << " " << r.fit << " " << r.selected << " " << r.first;
}

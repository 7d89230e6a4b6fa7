/*
 * Tests the pure helpers behind popup windows. They parse a window_create payload into a
 * popup_definition, size a client area from character counts, clamp sizes and places to the work
 * area and screens, and shorten record names. They also keep popups in button and menu order,
 * number the Windows menu items and lay out popup buttons. Each test compares whole result
 * structs, so the expected values double as worked examples of the rules.
 */
#include <gtest/gtest.h>

#include <string>

#include "windows/popup_rules.h"

// The payload holds five newline-separated lines: name, title, "columns rows", open command and
// flags. Flags match as whole words in any case, so "noscrolls" and "menu only" count for nothing.
// Text after the fifth line is ignored, and a number that does not parse reads as 0 ("9x" reads as
// 9). A payload with fewer than four line feeds gives nullopt.
TEST(window_create, ReadsTheFiveLines) {
  struct row {
    std::string payload;
    std::optional<popup_definition> expected;
  };
  auto def = [](std::string name, std::string title, int c, int r, std::string cmd, bool noscroll, bool nowrap,
                bool menu_only) {
    return popup_definition{std::move(name), std::move(title), c, r, std::move(cmd), noscroll, nowrap, menu_only};
  };
  const row rows[] = {
      {"who\nWho is here\n40 10\nwho\nnoscroll", def("who", "Who is here", 40, 10, "who", true, false, false)},
      {"who\nWho\n40 10\nwho\n", def("who", "Who", 40, 10, "who", false, false, false)},
      {"a\nb\n  7\t3\n\nNoWrap  MENUONLY\tnoScroll\nignored", def("a", "b", 7, 3, "", true, true, true)},
      {"a\nb\n40\nc\n", def("a", "b", 40, 0, "c", false, false, false)},           // a missing number is 0
      {"a\nb\nx y\nc\nnoscrolls menu only", def("a", "b", 0, 0, "c", false, false, false)},
      {"a\nb\n-4 9x\nc\nunknown", def("a", "b", -4, 9, "c", false, false, false)},
      {"a\nb\n40 10\nc", std::nullopt},  // three line feeds
      {"", std::nullopt},
  };
  for (const row& r : rows) EXPECT_EQ(read_window_create(r.payload), r.expected) << r.payload;
}

// The rest of the 9000-character name line is skipped, so "nowrap" still lands in the flags line
// rather than being shifted up by the overflow.
TEST(window_create, CutsLongLinesAndTheCommand) {
  const std::string long_name(9000, 'n');
  const std::string long_command(500, 'c');
  const auto d = read_window_create(long_name + "\nt\n1 1\n" + long_command + "\nnowrap");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name.size(), popup_line_limit);
  EXPECT_EQ(d->open_command, std::string(popup_command_limit, 'c'));
  EXPECT_TRUE(d->nowrap) << "the rest of a long line is skipped, not read as the next line";
}

// Worked example: 40 columns of width 8 give 320, and 10 rows of height 15 give 150 plus 7, so
// 157. With counts raised to 1, a single row gives 15 + 7 = 22. Huge counts stop at
// popup_side_limit instead of overflowing.
TEST(popup_size, ClientAreaFromCharacters) {
  struct row {
    int32_t columns, rows;
    int widest, line_height;
    popup_size expected;
  };
  const row rows[] = {
      {40, 10, 8, 15, {320, 157}},
      {0, -3, 8, 15, {8, 22}},  // below 1 counts as 1
      {INT32_MAX, INT32_MAX, 8, 15, {popup_side_limit, popup_side_limit}},
  };
  for (const row& r : rows) EXPECT_EQ(popup_client_size(r.columns, r.rows, r.widest, r.line_height), r.expected);
}

// A stored size is used only when both width and height are above zero. Otherwise the flag is
// false and the size comes from characters, while the stored position still applies.
TEST(popup_records, StoredSizeWinsAndAMissingRecordMeansTheCorner) {
  EXPECT_EQ(place_new_popup(0, 0, 0, 0), (popup_placement{false, 0, 0, 0, 0}));
  EXPECT_EQ(place_new_popup(120, 80, 300, 200), (popup_placement{true, 300, 200, 120, 80}));
  // A position without a recorded size keeps the position and sizes from characters.
  EXPECT_EQ(place_new_popup(120, 80, 0, 50), (popup_placement{false, 0, 0, 120, 80}));
}

// With a work area, each side is clamped to it: 150 columns give exactly 1200, and 59 rows give 59
// * 15 + 7 = 892, just below 900.
TEST(popup_size, ClientAreaStaysWithinTheWorkArea) {
  const popup_size work{1200, 900};
  struct row {
    int32_t columns, rows;
    popup_size expected;
  };
  const row rows[] = {
      {40, 10, {320, 157}},
      {150, 59, {1200, 892}},  // just inside
      {99999, 99999, {1200, 900}},
      {99999999, 99999999, {1200, 900}},
      {INT32_MAX, 1, {1200, 22}},
  };
  for (const row& r : rows) EXPECT_EQ(popup_client_size(r.columns, r.rows, 8, 15, work), r.expected) << r.columns;
  // A work area not known yet (0 wide) still gives a window of a pixel.
  EXPECT_EQ(popup_client_size(40, 10, 8, 15, {0, -5}), (popup_size{1, 1}));
}

// Stored sizes are clamped between 1 and the work area. Positions are clamped so the window fits
// inside the screens rectangle, x from -1280 to 1200 and y from 0 to 1024. For example, x =
// INT32_MAX with width 300 gives 1200 - 300 = 900. Without a stored size, the character size
// 320x157 is used for that clamp.
TEST(popup_records, StoredSizesAndPlacesGetTheLimitsOfNewWindows) {
  const popup_size work{1200, 900};
  const popup_area screens{-1280, 0, 2480, 1024};  // a second screen left of the first
  struct row {
    int32_t x, y, width, height;
    popup_placement expected;
  };
  const row rows[] = {
      {120, 80, 300, 200, {true, 300, 200, 120, 80}},
      {-1000, 80, 300, 200, {true, 300, 200, -1000, 80}},  // on the other screen
      {0, 0, INT32_MAX, INT32_MAX, {true, 1200, 900, 0, 0}},
      {0, 0, 40000, 30000, {true, 1200, 900, 0, 0}},
      {0, 0, -7, INT32_MIN, {true, 1, 1, 0, 0}},
      {INT32_MAX, INT32_MAX, 300, 200, {true, 300, 200, 1200 - 300, 1024 - 200}},
      {INT32_MIN, INT32_MIN, 300, 200, {true, 300, 200, -1280, 0}},
      {INT32_MAX, INT32_MAX, 0, 0, {false, 0, 0, 1200 - 320, 1024 - 157}},  // at its size from characters
      {INT32_MIN, 5, 0, 0, {false, 0, 0, -1280, 5}},
  };
  for (const row& r : rows)
    EXPECT_EQ(place_new_popup(r.x, r.y, r.width, r.height, work, screens, {320, 157}), r.expected)
        << r.x << " " << r.width;
}

// Only the first 99 characters are kept, so names that differ only past that point share one
// record.
TEST(popup_records, LongNamesFindTheRecordTheyStored) {
  const std::string name(150, 'w');
  EXPECT_EQ(popup_record_name(name), std::string(99, 'w'));
  EXPECT_EQ(popup_record_name(name), popup_record_name(name + "x"));
  EXPECT_EQ(popup_record_name("who"), "who");
}

// Buttons list non-menu-only popups newest first, and every() appends the menu-only ones after
// them. nth is 1-based into every() and gives nullopt for 0, negatives or past the end.
TEST(popup_order, ButtonsNewestFirstThenMenuOnly) {
  // A with a button, B menu-only, C with a button, defined in this order.
  popup_order order;
  order.add(1, "A", false);
  order.add(2, "B", true);
  order.add(3, "C", false);
  EXPECT_EQ(order.with_button(), (std::vector<int>{3, 1}));
  EXPECT_EQ(order.every(), (std::vector<int>{3, 1, 2}));
  const std::optional<int> nth[] = {std::nullopt, 3, 1, 2, std::nullopt};
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(order.nth(n), nth[n]) << n;
  EXPECT_EQ(order.nth(-1), std::nullopt);
  EXPECT_EQ(order.find("B"), 2);
  EXPECT_EQ(order.find("b"), std::nullopt) << "names are compared exactly";
  order.clear();
  EXPECT_EQ(order.nth(1), std::nullopt);
}

// Item ids run consecutively from windows_menu_first_id, 12445 judging by the lookups, for the
// first windows_menu_slots windows. That puts the sixteenth at 12460, and clear restarts the
// numbering.
TEST(windows_menu, SixteenItemsAtMost) {
  windows_menu_items menu;
  for (int w = 0; w < 20; ++w) {
    const std::optional<int> id = menu.add(100 + w);
    if (w < windows_menu_slots) {
      EXPECT_EQ(id, windows_menu_first_id + w);
    } else {
      EXPECT_EQ(id, std::nullopt) << "window " << w + 1 << " gets no item";
    }
  }
  EXPECT_EQ(menu.count(), 16);
  EXPECT_EQ(menu.window_of(12445), 100);
  EXPECT_EQ(menu.window_of(12460), 115);
  EXPECT_EQ(menu.window_of(12461), std::nullopt);
  EXPECT_EQ(menu.id_of(116), std::nullopt);
  menu.clear();
  EXPECT_EQ(menu.add(7), windows_menu_first_id);
}

// Buttons sit 4 pixels in from the origin. A height of 46 gives a side of 39, each next button
// steps by side plus 4 (43), and a tiny height still gives a side of 1.
TEST(popup_buttons, SquaresFromTheLeft) {
  EXPECT_EQ(popup_button_at(100, 600, 46, 0), (popup_button_place{104, 604, 39}));
  EXPECT_EQ(popup_button_at(100, 600, 46, 2), (popup_button_place{104 + 2 * 43, 604, 39}));
  EXPECT_EQ(popup_button_at(0, 0, 3, 0).side, 1);
}

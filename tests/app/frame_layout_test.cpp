/*
 * Checks the frame's layout functions, which turn profile settings, the client size, the login
 * state and panel sizes into a rectangle and a placed or shown flag for each panel, with no window
 * involved. Most tests start from a profile with every panel off, switch on a few settings and
 * compare against pixel positions worked out for a 1000 x 700 window. A second function places the
 * map and group list inside the main window's text area, and a size memory decides which client
 * size is laid out after a minimise. rect_if turns a panel that is not placed or not shown into an
 * empty optional, so only present panels have their rectangles compared.
 */
#include "app/frame_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Lets gtest print a panel_rect in failure messages as position and size instead of raw bytes.
void PrintTo(const panel_rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

namespace {

// Most expected numbers derive from this size, e.g. the main window's 652 is 700 less the 48-pixel
// input line.
constexpr frame_size window{1000, 700};
constexpr frame_size map_size{203, 224};  // the map at its default cell size
// Every expected group rectangle has this height.
constexpr int group_height = 80;

// Every panel switched off: only the input line and the main window remain.
profile bare_profile() {
  profile p;
  p.current_layout = 0;
  p.group_status_display = 0;
  p.automap_display = 0;
  // With the map docked, no floating map window is placed even though the map is off.
  p.automap_docked = 1;
  p.direction_button_enable = 0;
  p.hint_button_enable = 0;
  p.fkey_button_display = 0;
  p.popup_display = 0;
  p.status_bar = 0;
  p.hpbar_enable = 0;
  p.exp_display = 0;
  p.enemy_hpbar_enable = 0;
  p.channel_window_enable = 0;
  // A percentage of the height, as the channel test shows.
  p.channel_window_height = 25;
  p.input_height = 48;
  return p;
}

// last_nonzero of -1 x -1 means no size is remembered, so the client size is laid out as it is.
frame_layout lay_out(const profile& p, frame_size client = window, bool logged_in = false) {
  return compute_frame_layout({.settings = p,
                               .client = client,
                               .last_nonzero = {-1, -1},
                               .logged_in = logged_in,
                               .automap = map_size,
                               .group_height = group_height});
}

// A slot counts when placed; a placement, in the overload below, counts when shown.
std::optional<panel_rect> rect_if(const panel_slot& s) { return s.placed ? std::optional(s.rect) : std::nullopt; }
std::optional<panel_rect> rect_if(const panel_placement& s) { return s.shown ? std::optional(s.rect) : std::nullopt; }

// The text column's horizontal extent is shared by the input line, the main
// window and the status rows.
void expect_text_column(const frame_layout& f, int left, int width) {
  EXPECT_EQ(f.main_window.rect.x, left);
  EXPECT_EQ(f.main_window.rect.width, width);
  EXPECT_EQ(f.input.rect.x, left);
  EXPECT_EQ(f.input.rect.width, width);
}

// With every panel off, layouts 0, 1 and 2 give the same frame: the main window over the full
// width down to 652 and the input line below it.
TEST(FrameLayout, OnlyInputAndMainWindowInEveryLayout) {
  for (int layout : {0, 1, 2}) {
    SCOPED_TRACE(layout);
    profile p = bare_profile();
    p.current_layout = layout;
    const frame_layout f = lay_out(p);
    EXPECT_EQ(f.size, window);
    EXPECT_TRUE(f.main_window.shown);
    EXPECT_EQ(f.main_window.rect, (panel_rect{0, 0, 1000, 652}));
    EXPECT_TRUE(f.input.shown);
    EXPECT_EQ(f.input.rect, (panel_rect{0, 652, 1000, 48}));
    EXPECT_FALSE(f.floating_automap.placed);
    EXPECT_FALSE(f.docked_automap.placed);
    EXPECT_FALSE(f.group_display.placed);
    EXPECT_FALSE(f.direction_buttons.shown);
    EXPECT_FALSE(f.hint_buttons.shown);
    EXPECT_FALSE(f.fkey_buttons.shown);
    EXPECT_FALSE(f.popup_buttons.shown);
    EXPECT_FALSE(f.status_bar.placed);
    EXPECT_FALSE(f.status_display.slot.placed);
    EXPECT_EQ(f.status_display.height, 0);
    EXPECT_FALSE(f.channel_window.shown);
  }
}

// map and group_rect are the expected docked map and group rectangles, or none; left is the
// expected x of the text column.
struct column_case {
  const char* name;
  int layout;
  int map_on;
  int docked;
  int group;  // 0 off, 1 vertical, 2 horizontal
  int popup;
  std::optional<panel_rect> map;
  std::optional<panel_rect> group_rect;
  int left;
};

// Worked numbers: the docked map sits at 2,2, so the text column starts at 2 + 203 + 2 = 207; the
// group below it starts at 226 + 10 = 236. Without a docked map the group is 160 wide and the
// column starts at 164. At the bottom the map starts at 700 - 2 - 224 = 474 and the group at 474 -
// 10 - 80 = 384; a group on the bottom edge starts at 618, above a button row at 572.
TEST(FrameLayoutColumn, MapAndGroupPlacementSetTheTextColumn) {
  const column_case cases[] = {
      {"embedded leaves both to the main window", 0, 1, 1, 1, 0, {}, {}, 0},
      {"top: group under the docked map, map width", 1, 1, 1, 1, 0, panel_rect{2, 2, 203, 224},
       panel_rect{2, 236, 203, group_height}, 207},
      {"top: docked map alone", 1, 1, 1, 0, 0, panel_rect{2, 2, 203, 224}, {}, 207},
      {"top: map switched off, horizontal group", 1, 0, 1, 2, 0, {}, panel_rect{2, 2, 160, group_height}, 164},
      {"top: floating map, group at the top", 1, 1, 0, 1, 0, {}, panel_rect{2, 2, 160, group_height}, 164},
      {"top: floating map, no group: no column", 1, 1, 0, 0, 0, {}, {}, 0},
      {"bottom: docked map, group above it", 2, 1, 1, 1, 0, panel_rect{2, 474, 203, 224},
       panel_rect{2, 384, 203, group_height}, 207},
      {"bottom: docked map ignores the button row", 2, 1, 1, 1, 1, panel_rect{2, 474, 203, 224},
       panel_rect{2, 384, 203, group_height}, 207},
      {"bottom: no map, group on the bottom edge", 2, 0, 1, 1, 0, {}, panel_rect{2, 618, 160, group_height}, 164},
      {"bottom: floating map, group above the button row", 2, 1, 0, 2, 1, {},
       panel_rect{2, 572, 160, group_height}, 164},
  };
  for (const column_case& c : cases) {
    SCOPED_TRACE(c.name);
    profile p = bare_profile();
    p.current_layout = c.layout;
    p.automap_display = c.map_on;
    p.automap_docked = c.docked;
    p.group_status_display = c.group;
    p.popup_display = c.popup;
    const frame_layout f = lay_out(p);
    EXPECT_EQ(rect_if(f.docked_automap), c.map);
    EXPECT_EQ(rect_if(f.group_display), c.group_rect);
    // Nothing on the right in these cases, so the text column runs to the window's edge.
    expect_text_column(f, c.left, 1000 - c.left);
  }
}

TEST(FrameLayoutColumn, LeftBottomGroupEndsAboveTheButtonRow) {
  // Either button bar raises the group list by the row's 46 pixels plus the
  // column's 2-pixel edge.
  struct {
    int fkeys, popups, gap;
  } const cases[] = {{0, 1, 48}, {1, 0, 48}, {1, 1, 48}, {0, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fkeys << c.popups);
    profile p = bare_profile();
    p.current_layout = 2;
    p.group_status_display = 1;
    p.automap_display = 0;
    p.fkey_button_display = c.fkeys;
    p.popup_display = c.popups;
    const panel_rect g = lay_out(p).group_display.rect;
    // With a bar the group ends at 652, without one at 698.
    EXPECT_EQ(g.y + g.height, window.height - c.gap);
  }
}

// An undocked map always gets a floating window of its own size at 0,0, whether it is switched on
// or not; a docked one gets none.
TEST(FrameLayoutMap, FloatingWindowTakesTheMapsOwnSizeEvenWhileOff) {
  struct {
    int map_on, docked;
    bool floating;
  } const cases[] = {{1, 0, true}, {0, 0, true}, {1, 1, false}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map_on << c.docked);
    profile p = bare_profile();
    p.current_layout = 1;
    p.automap_display = c.map_on;
    p.automap_docked = c.docked;
    const frame_layout f = lay_out(p);
    EXPECT_EQ(rect_if(f.floating_automap), c.floating ? std::optional(panel_rect{0, 0, 203, 224}) : std::nullopt);
  }
  // A map that reports no size still gets a window of one pixel.
  profile p = bare_profile();
  p.automap_docked = 0;
  const frame_layout f =
      compute_frame_layout({.settings = p, .client = window, .automap = {0, 0}, .group_height = group_height});
  EXPECT_EQ(f.floating_automap.rect, (panel_rect{0, 0, 1, 1}));
}

// The button column starts at x 901 with a 2-pixel edge; the keypad is 130 high from y 2, the
// hints start 2 pixels below it at 134 or at the top, and run to the window's bottom. The text
// column ends 2 pixels before the buttons, at 899.
TEST(FrameLayoutButtons, DirectionAndHintColumnOnTheRight) {
  struct {
    const char* name;
    int directions, hints;
    std::optional<panel_rect> dir, hint;
    int text_width;
  } const cases[] = {
      {"none", 0, 0, {}, {}, 1000},
      {"directions alone", 1, 0, panel_rect{901, 2, 97, 130}, {}, 899},
      {"hints alone start at the top", 0, 1, {}, panel_rect{901, 2, 97, 698}, 899},
      {"hints below the keypad", 1, 1, panel_rect{901, 2, 97, 130}, panel_rect{901, 134, 97, 566}, 899},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile p = bare_profile();
    p.direction_button_enable = c.directions;
    p.hint_button_enable = c.hints;
    const frame_layout f = lay_out(p);
    EXPECT_EQ(rect_if(f.direction_buttons), c.dir);
    EXPECT_EQ(rect_if(f.hint_buttons), c.hint);
    expect_text_column(f, 0, c.text_width);
  }
}

// The row is 46 high at y 654; the input line moves to 654 - 48 = 606. Popups take what the
// function keys leave, e.g. 1000 - 358 = 642, or 1000 - 522 = 478 when the row starts after the
// 164-pixel side column.
TEST(FrameLayoutButtons, FunctionKeyAndPopupRow) {
  struct {
    const char* name;
    int layout, group, fkeys, popups, hints, fkey_width;
    std::optional<panel_rect> fkey, popup;
    int input_y;
  } const cases[] = {
      {"no row", 0, 0, 0, 0, 0, 358, {}, {}, 652},
      {"function keys alone", 0, 0, 1, 0, 0, 358, panel_rect{0, 654, 358, 46}, {}, 606},
      {"popups alone take the width", 0, 0, 0, 1, 0, 358, {}, panel_rect{0, 654, 1000, 46}, 606},
      {"popups after the keys", 0, 0, 1, 1, 0, 358, panel_rect{0, 654, 358, 46}, panel_rect{358, 654, 642, 46}, 606},
      {"the keys' own width counts", 0, 0, 1, 1, 0, 200, panel_rect{0, 654, 200, 46}, panel_rect{200, 654, 800, 46},
       606},
      {"row starts after the side column", 1, 1, 1, 1, 0, 358, panel_rect{164, 654, 358, 46},
       panel_rect{522, 654, 478, 46}, 606},
      {"popups run under the hint column", 0, 0, 1, 1, 1, 358, panel_rect{0, 654, 358, 46},
       panel_rect{358, 654, 642, 46}, 606},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile p = bare_profile();
    p.current_layout = c.layout;
    p.group_status_display = c.group;
    p.fkey_button_display = c.fkeys;
    p.popup_display = c.popups;
    p.hint_button_enable = c.hints;
    const frame_layout f = compute_frame_layout(
        {.settings = p, .client = window, .automap = map_size, .group_height = group_height, .fkey_width = c.fkey_width});
    EXPECT_EQ(rect_if(f.fkey_buttons), c.fkey);
    EXPECT_EQ(rect_if(f.popup_buttons), c.popup);
    EXPECT_EQ(f.input.rect.y, c.input_y);
    // No channel window here, so the main window starts at 0 and its height equals the input
    // line's y.
    EXPECT_EQ(f.main_window.rect.height, c.input_y);
  }
}

// Each point-bar row is 21 high. From the table, hp with enemy takes two rows while any other
// single bar or pair fits one, and the status bar alone adds no point-bar row.
TEST(FrameLayoutStatus, StatusBarAndPointBarRows) {
  struct {
    int status_bar, hp, exp, enemy;
    int height;
  } const cases[] = {
      {0, 0, 0, 0, 0},  {0, 0, 0, 1, 21}, {0, 1, 0, 1, 42}, {0, 0, 1, 1, 21}, {0, 1, 1, 1, 42},
      {0, 1, 0, 0, 21}, {0, 0, 1, 0, 21}, {0, 1, 1, 0, 21}, {1, 0, 0, 0, 0},  {1, 1, 0, 1, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bar " << c.status_bar << " hp " << c.hp << " exp " << c.exp << " enemy "
                                    << c.enemy);
    profile p = bare_profile();
    p.status_bar = c.status_bar;
    p.hpbar_enable = c.hp;
    p.exp_display = c.exp;
    p.enemy_hpbar_enable = c.enemy;
    p.direction_button_enable = 1;  // the rows stop at the button column
    const frame_layout f = lay_out(p);
    // With the status bar: 700 - 21 - 48 = 631.
    const int input_y = 700 - (c.status_bar ? 21 : 0) - 48;
    EXPECT_EQ(rect_if(f.status_bar), c.status_bar ? std::optional(panel_rect{0, 679, 899, 21}) : std::nullopt);
    EXPECT_EQ(f.input.rect, (panel_rect{0, input_y, 899, 48}));
    const status_display_layout& s = f.status_display;
    EXPECT_EQ(s.bars, c.hp != 0);
    EXPECT_EQ(s.experience, c.exp != 0);
    EXPECT_EQ(s.enemy, c.enemy != 0);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(rect_if(s.slot),
              c.height ? std::optional(panel_rect{0, input_y - c.height, 899, c.height}) : std::nullopt);
    // The main window ends where the point-bar rows begin.
    EXPECT_EQ(f.main_window.rect, (panel_rect{0, 0, 899, input_y - c.height}));
  }
}

// The channel window needs both login and its setting, and takes the given percent of the main
// window's height, rounded down: 25% of 652 = 163, 10% = 65, 80% = 521. With the status bar and
// two point-bar rows the main window first shrinks to 652 - 21 - 42 = 589, and 25% of that is 147.
TEST(FrameLayoutChannel, NeedsLoginAndTakesItsShareAboveTheStatusRows) {
  struct {
    const char* name;
    bool logged_in;
    int enable, percent, status_rows;
    std::optional<int> height;
  } const cases[] = {
      {"before login hidden", false, 1, 25, 0, {}},
      {"switched off", true, 0, 25, 0, {}},
      {"quarter of 652", true, 1, 25, 0, 163},
      {"smallest share", true, 1, 10, 0, 65},
      {"largest share", true, 1, 80, 0, 521},
      {"share of what the status rows leave: 589", true, 1, 25, 1, 147},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile p = bare_profile();
    p.channel_window_enable = c.enable;
    p.channel_window_height = c.percent;
    // Status bar, hp and enemy bars on: 21 + 42 pixels of status rows.
    if (c.status_rows) p.status_bar = p.hpbar_enable = p.enemy_hpbar_enable = 1;
    const frame_layout f = lay_out(p, window, c.logged_in);
    const int bottom = c.status_rows ? 589 : 652;
    const int top = c.height.value_or(0);
    EXPECT_EQ(rect_if(f.channel_window), c.height ? std::optional(panel_rect{0, 0, 1000, *c.height}) : std::nullopt);
    EXPECT_EQ(f.main_window.rect, (panel_rect{0, top, 1000, bottom - top}));
  }
}

// Two loops because each braced list must hold member pointers of a single type: slots first, then
// placements.
void expect_same_layout(const frame_layout& a, const frame_layout& b) {
  EXPECT_EQ(a.size, b.size);
  for (auto m : {&frame_layout::floating_automap, &frame_layout::docked_automap, &frame_layout::group_display,
                 &frame_layout::status_bar}) {
    EXPECT_EQ(rect_if(a.*m), rect_if(b.*m));
  }
  for (auto m : {&frame_layout::direction_buttons, &frame_layout::hint_buttons, &frame_layout::fkey_buttons,
                 &frame_layout::popup_buttons, &frame_layout::channel_window, &frame_layout::input,
                 &frame_layout::main_window}) {
    EXPECT_EQ(rect_if(a.*m), rect_if(b.*m));
  }
  EXPECT_EQ(rect_if(a.status_display.slot), rect_if(b.status_display.slot));
}

// Every panel on in the bottom layout with a docked map, so minimised and tiny sizes exercise all
// placements.
profile everything_on() {
  profile p;
  p.current_layout = 2;
  p.group_status_display = 1;
  p.automap_display = p.automap_docked = 1;
  p.direction_button_enable = p.hint_button_enable = 1;
  p.fkey_button_display = p.popup_display = 1;
  p.status_bar = p.hpbar_enable = p.exp_display = p.enemy_hpbar_enable = 1;
  p.channel_window_enable = 1;
  return p;
}

// A zero width or height, or both, is replaced by the remembered size, giving the same frame as
// the normal layout.
TEST(FrameLayoutSize, MinimisedWindowIsLaidOutWithTheLastNonZeroSize) {
  const profile p = everything_on();
  const frame_layout normal = lay_out(p, window, true);
  for (frame_size minimised : {frame_size{0, 0}, frame_size{0, 700}, frame_size{1000, 0}}) {
    SCOPED_TRACE(testing::Message() << minimised.width << " x " << minimised.height);
    const frame_layout f = compute_frame_layout({.settings = p,
                                                 .client = minimised,
                                                 .last_nonzero = window,
                                                 .logged_in = true,
                                                 .automap = map_size,
                                                 .group_height = group_height});
    expect_same_layout(f, normal);
  }
}

// A size with a zero in either dimension is never remembered; the relayout flags follow the
// table's comments.
TEST(FrameLayoutSize, SizeEventsRememberOnlyNonZeroSizes) {
  client_size_memory memory;
  EXPECT_EQ(memory.last_nonzero(), (frame_size{-1, -1}));
  struct {
    frame_size event;
    bool relayout;
    frame_size remembered;
  } const steps[] = {
      {{1000, 700}, true, {1000, 700}},
      {{1000, 700}, false, {1000, 700}},  // nothing changed
      {{0, 0}, true, {1000, 700}},        // minimised: laid out again with the old size
      {{1000, 700}, false, {1000, 700}},  // restored: already laid out for it
      {{1200, 0}, true, {1000, 700}},
      {{1200, 800}, true, {1200, 800}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.event.width << " x " << s.event.height);
    EXPECT_EQ(memory.size_event(s.event), s.relayout);
    EXPECT_EQ(memory.last_nonzero(), s.remembered);
  }
  // With nothing remembered yet the reported size is used as it is.
  EXPECT_EQ(effective_client_size({0, 0}, {-1, -1}), (frame_size{0, 0}));
  // A zero reported size falls back to the remembered one; a non-zero one is used even when it
  // differs.
  EXPECT_EQ(effective_client_size({0, 0}, {800, 600}), (frame_size{800, 600}));
  EXPECT_EQ(effective_client_size({640, 480}, {800, 600}), (frame_size{640, 480}));
}

TEST(FrameLayoutSize, TextColumnKeepsOnePixelWhenTheSidesMeet) {
  struct {
    const char* name;
    frame_size client;
    int layout, map_docked, group, directions;
    int left;
  } const cases[] = {
      // The side column (164) overlaps the button column (200 - 101 = 99).
      {"column meets the button column", {200, 700}, 1, 0, 1, 1, 164},
      // A docked map wider than the window.
      {"docked map wider than the window", {150, 700}, 2, 1, 0, 0, 207},
      {"column exactly at the right edge", {164, 700}, 1, 0, 1, 0, 164},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile p = bare_profile();
    p.current_layout = c.layout;
    p.automap_display = c.map_docked;
    p.group_status_display = c.group;
    p.direction_button_enable = c.directions;
    p.status_bar = 1;
    const frame_layout f = lay_out(p, c.client);
    // The text column keeps a width of 1 at its left edge even where the right-hand column would
    // start before it, and the status bar follows it.
    expect_text_column(f, c.left, 1);
    EXPECT_EQ(f.status_bar.rect.width, 1);
  }
}

// Every rectangle is checked, placed or not, and each is at least 1 x 1 even at 0 x 0; the
// logged-in channel window stays shown.
TEST(FrameLayoutSize, TinyWindowNeverHandsOutAnEmptyRect) {
  profile p = everything_on();
  p.input_height = 24;
  for (frame_size client : {frame_size{1, 1}, frame_size{50, 60}, frame_size{0, 0}}) {
    SCOPED_TRACE(testing::Message() << client.width << " x " << client.height);
    const frame_layout f = lay_out(p, client, true);
    for (const panel_rect& r :
         {f.floating_automap.rect, f.docked_automap.rect, f.group_display.rect, f.direction_buttons.rect,
          f.hint_buttons.rect, f.fkey_buttons.rect, f.popup_buttons.rect, f.status_bar.rect,
          f.status_display.slot.rect, f.channel_window.rect, f.input.rect, f.main_window.rect}) {
      EXPECT_GE(r.width, 1);
      EXPECT_GE(r.height, 1);
    }
    EXPECT_TRUE(f.channel_window.shown);
  }
}

// ---- the overlay inside the main window's text area ("Embedded")

struct overlay_case {
  const char* name;
  bool logged_in;
  int map_setting;
  int group_setting;
  int members;
  bool has_map, map_inside, group_inside;
  std::optional<panel_rect> map;  // placed
  bool map_shown;
  std::optional<panel_rect> group;
  bool group_shown;
};

TEST(FrameLayoutOverlay, MapAndGroupInTheTopRightCorner) {
  // Text area 800 x 500, map 203 x 224 with a margin value of 3: margin 6,
  // both at x = 800 - 203 - 6.
  const overlay_case cases[] = {
      {"group under the shown map", true, 1, 1, 3, true, true, true, panel_rect{591, 6, 203, 224}, true,
       panel_rect{591, 240, 203, group_height}, true},
      {"before login the map is hidden and the group moves up", false, 1, 1, 3, true, true, true,
       panel_rect{591, 6, 203, 224}, false, panel_rect{591, 6, 203, group_height}, true},
      {"map switched off", true, 0, 2, 3, true, true, true, panel_rect{591, 6, 203, 224}, false,
       panel_rect{591, 6, 203, group_height}, true},
      {"group switched off is hidden but placed", true, 1, 0, 3, true, true, true, panel_rect{591, 6, 203, 224},
       true, panel_rect{591, 240, 203, group_height}, false},
      {"empty group is hidden", true, 1, 1, 0, true, true, true, panel_rect{591, 6, 203, 224}, true,
       panel_rect{591, 240, 203, group_height}, false},
      {"floating map still sets the column", true, 1, 1, 3, true, false, true, {}, false,
       panel_rect{591, 6, 203, group_height}, true},
      {"no map panel: a fifth of the width", true, 1, 1, 3, false, false, true, {}, false,
       panel_rect{630, 10, 160, group_height}, true},
      {"column layouts leave both alone", true, 1, 1, 3, true, false, false, {}, false, {}, false},
  };
  // The group sits 10 below the map at 6 + 224 + 10 = 240, or at the map's y of 6 when the map is
  // hidden. A group that is off or empty stays placed but hidden. With no map panel the group is a
  // fifth of 800, 160 wide, at x 630 and y 10.
  for (const overlay_case& c : cases) {
    SCOPED_TRACE(c.name);
    profile p = bare_profile();
    p.automap_display = c.map_setting;
    p.group_status_display = c.group_setting;
    const main_window_overlay o = compute_main_window_overlay({.settings = p,
                                                               .text_area = {800, 500},
                                                               .logged_in = c.logged_in,
                                                               .has_automap = c.has_map,
                                                               .automap_margin = 3,
                                                               .automap = map_size,
                                                               .automap_in_text_area = c.map_inside,
                                                               .group_in_text_area = c.group_inside,
                                                               .group_members = c.members,
                                                               .group_height = group_height});
    EXPECT_EQ(o.automap.placed ? std::optional(o.automap.rect) : std::nullopt, c.map);
    EXPECT_EQ(o.automap.shown, c.map_shown);
    EXPECT_EQ(o.group_display.placed ? std::optional(o.group_display.rect) : std::nullopt, c.group);
    EXPECT_EQ(o.group_display.shown, c.group_shown);
  }
}

TEST(FrameLayoutOverlay, NarrowTextAreaKeepsOnePixelPanels) {
  profile p = bare_profile();
  p.group_status_display = 1;
  const main_window_overlay o = compute_main_window_overlay({.settings = p,
                                                             .text_area = {4, 4},
                                                             .logged_in = true,
                                                             .has_automap = false,
                                                             .group_in_text_area = true,
                                                             .group_members = 1,
                                                             .group_height = 0});
  // Width and height are held at 1 even with a group height of 0, while x may land left of the
  // 4-pixel area.
  EXPECT_EQ(o.group_display.rect, (panel_rect{-6, 10, 1, 1}));
}

}  // namespace

// The status panels on real wx windows in a bare frame: bars, sky, icons and
// group drawn after their tags, read back from the panels' back buffers.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "config/themes.h"
#include "gui/gui_support.h"
#include "panels/kest_group_display.h"
#include "panels/kest_status_bar.h"
#include "panels/kest_status_display.h"

namespace {

// Converts the whole bitmap on every call and compares red, green and blue only.
wxColour pixel_of(const wxBitmap& b, int x, int y) {
  const wxImage image = b.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Counts exact colour matches across the full width of row y.
int count_in_row(const wxBitmap& b, int y, const wxColour& c) {
  const wxImage image = b.ConvertToImage();
  int n = 0;
  for (int x = 0; x < image.GetWidth(); ++x)
    n += image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue();
  return n;
}

// Pixels in a rectangle that are not black.
int lit_pixels(const wxBitmap& b, int x0, int y0, int w, int h) {
  const wxImage image = b.ConvertToImage();
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 0;
  return n;
}

// Each test gets a fresh shown frame; panels made with new are children of it and go when TearDown
// destroys the frame.
class panels_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame's client height is the room the last test expects a tall group to be cut at.
    frame = new ticking_frame("panels", wxSize(900, 500));
    frame->Show();
    font = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    // An assertion failing in SetUp stops the test before any panel is built.
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override {
    EXPECT_TRUE(destroy_and_wait(frame));
  }
  ticking_frame* frame = nullptr;
  wxFont font;
  random_generator random;
};

}  // namespace

TEST_F(panels_test, HitPointBarsAfterTheTag) {
  const status_parts bars{true, false, false};
  auto* d = new kest_status_display(frame, wxID_ANY, font, [&] { return bars; });
  d->set_edges(all_edges);
  d->Show();
  d->place_panel(0, 0, 800, 21);
  d->set_shown(bars);
  d->set_hp("120 200 50 100 80 80");
  const status_geometry& g = d->geometry();
  ASSERT_GT(g.bar_width, 40);
  const int row = g.lower_bar_y + 2;
  // With hp 120 of 200 the dark red fill covers 60% of the bar (60 pixels of a 100-pixel bar). The
  // blue fill from 50 of 100 covers half, and the yellow fill from 80 of 80 covers the whole
  // width.
  EXPECT_EQ(count_in_row(d->back_buffer(), row, wxColour(128, 0, 0)), g.bar_width * 120 / 200) << "60% of the bar";
  EXPECT_EQ(count_in_row(d->back_buffer(), row, wxColour(0, 64, 160)), g.bar_width / 2);
  EXPECT_EQ(count_in_row(d->back_buffer(), row, wxColour(160, 160, 0)), g.bar_width);
  EXPECT_EQ(pixel_of(d->back_buffer(), g.hp_x, g.lower_bar_y), wxColour(255, 32, 32)) << "the bright top edge";
  // A short tag stores but draws nothing until the next complete one.
  d->set_hp("20 200");
  EXPECT_EQ(count_in_row(d->back_buffer(), row, wxColour(128, 0, 0)), g.bar_width * 120 / 200);
  d->set_hp("20 200 50 100 80 80");
  // The complete tag redraws with 20 of 200, a tenth of the bar.
  EXPECT_EQ(count_in_row(d->back_buffer(), row, wxColour(128, 0, 0)), g.bar_width * 20 / 200);
  // With all edges set and a height of 21, row 20 is the bottom edge.
  EXPECT_EQ(pixel_of(d->back_buffer(), 400, 20), *wxWHITE) << "the frame's bottom edge";
  EXPECT_EQ(pixel_of(d->back_buffer(), 1, 10), wxColour(128, 128, 128)) << "the grey inner left column";
}

TEST_F(panels_test, EnemyAndExperienceRows) {
  status_parts all{true, true, true};
  auto* d = new kest_status_display(frame, wxID_ANY, font, [&] { return all; });
  // At height 42 with all three parts shown, bar_height comes out at 10, giving an upper and a
  // lower bar row.
  d->place_panel(0, 0, 800, 42);
  d->set_shown(all);
  d->set_enemy("73 a moor wolf");
  EXPECT_TRUE(d->IsShown()) << "a named enemy shows the display";
  const status_geometry& g = d->geometry();
  EXPECT_EQ(g.bar_height, 10);
  // The enemy tag's leading number is a percentage, drawn in brown across the upper row.
  EXPECT_EQ(count_in_row(d->back_buffer(), g.upper_bar_y + 2, wxColour(128, 64, 32)), g.bar_width * 73 / 100);
  d->set_xpp("990 250");
  // The largest value darkest, the smaller one over it in a lighter purple.
  const wxBitmap b = d->back_buffer();
  // Both experience values are scaled by 1000 across the bar; the sample is taken two pixels
  // inside the end of each fill.
  EXPECT_EQ(pixel_of(b, g.experience_x + g.bar_width * 250 / 1000 - 2, g.upper_bar_y + 3), wxColour(80, 0, 80));
  EXPECT_EQ(pixel_of(b, g.experience_x + g.bar_width * 990 / 1000 - 2, g.upper_bar_y + 3), wxColour(48, 0, 48));
  // The fight ends while the enemy bar is switched off: one row again.
  all.enemy = false;
  d->set_enemy("");
  EXPECT_FALSE(d->model().shown().enemy);
  // With the enemy gone the single remaining row takes the full height of 21.
  EXPECT_EQ(d->geometry().bar_height, 21);
  EXPECT_EQ(count_in_row(d->back_buffer(), 21, wxColour(128, 64, 32)), 0) << "no enemy bar left";
  d->reset_status();
  // reset_status hides the display again.
  EXPECT_FALSE(d->IsShown());
}

TEST_F(panels_test, EnemyNameWithALineFeedStaysOnItsRow) {
  const status_parts all{true, true, true};
  auto* d = new kest_status_display(frame, wxID_ANY, font, [&] { return all; });
  d->Show();
  d->place_panel(0, 0, 800, 42);
  d->set_shown(all);
  d->set_hp("120 200 50 100 80 80");
  d->set_enemy("50 Rat SECOND LINE");
  const wxImage one_line = d->back_buffer().ConvertToImage();
  d->set_enemy("50 Rat\nSECOND LINE");
  ASSERT_EQ(d->model().enemy_percent(), 50);
  const wxImage drawn = d->back_buffer().ConvertToImage();
  int differing = 0;
  for (int y = 0; y < drawn.GetHeight(); ++y)
    for (int x = 0; x < drawn.GetWidth(); ++x)
      differing += drawn.GetRed(x, y) != one_line.GetRed(x, y) || drawn.GetGreen(x, y) != one_line.GetGreen(x, y);
  EXPECT_EQ(differing, 0) << "the line feed is a blank: nothing lands on the hit-point row";
}

TEST_F(panels_test, FlashBlinksTheFrame) {
  auto* d = new kest_status_display(frame, wxID_ANY, font, [] { return status_parts{true, false, false}; });
  d->set_edges(4);  // the bottom edge only
  d->Show();
  d->place_panel(0, 0, 400, 21);
  d->set_shown({true, false, false});
  EXPECT_EQ(pixel_of(d->back_buffer(), 200, 20), *wxWHITE);
  d->flash();
  // Sixteen 200 ms ticks: odd steps show white and even steps black on both edges, starting black
  // at step 16.
  for (int step = 16; step > 0; --step) {
    // The top edge blinks too while the panel flashes.
    EXPECT_TRUE(pixel_of(d->back_buffer(), 200, 0) == (step % 2 ? *wxWHITE : *wxBLACK)) << step;
    EXPECT_TRUE(pixel_of(d->back_buffer(), 200, 20) == (step % 2 ? *wxWHITE : *wxBLACK)) << step;
    frame->ticks().tick_all(200);
  }
  EXPECT_FALSE(d->flashing());
  // After the flash the top edge, which set_edges(4) leaves off, is black again and the bottom
  // edge is white.
  EXPECT_TRUE(pixel_of(d->back_buffer(), 200, 0) == *wxBLACK);
  EXPECT_TRUE(pixel_of(d->back_buffer(), 200, 20) == *wxWHITE);
}

TEST_F(panels_test, SkyByDayAndTheDawnGlow) {
  bool following = true;
  // The callbacks read following by reference, so a change to it shows at the next redraw.
  auto* bar = new kest_status_bar(frame, wxID_ANY, font, {[&] { return following; }, [&] { following = true; }, [] { return true; }}, random);
  bar->Show();
  bar->place_panel(0, 100, 800, 21);
  // Before any skystate the time colour is 191 grey; a full tag sets it to 192.
  EXPECT_EQ(bar->time_colour(), wxColour(191, 191, 191));
  // The third number matches the minutes past midnight in the text (720 for 12:00 pm, 405 for 6:45
  // am), and the text after it becomes time_text.
  bar->set_sky_state("110 3 720 12:00 pm");
  EXPECT_EQ(bar->time_text(), "12:00 pm");
  EXPECT_EQ(bar->time_colour(), wxColour(192, 192, 192));
  kest_sky_bar* sky = bar->sky_bar;
  const wxSize s = sky->GetSize();
  ASSERT_GT(s.x, 100);
  EXPECT_EQ(sky->GetPosition(), wxPoint(100, 1));
  EXPECT_EQ(pixel_of(sky->back_buffer(), s.x - 20, 1), wxColour(85, 170, 255)) << "daylight blue";
  EXPECT_EQ(pixel_of(sky->back_buffer(), sun_x(s.x, 720), s.y / 2), *wxWHITE) << "the sun";
  bar->set_sky_state("110 3 405 6:45 am");
  EXPECT_GT(pixel_of(sky->back_buffer(), 1, 1).Red(), 200) << "the glow on the left";
  EXPECT_EQ(pixel_of(sky->back_buffer(), s.x / 2, 1), wxColour(51, 102, 153));
  bar->set_sky_state("110 3");
  // A tag with only two numbers leaves the time and the sky as they were.
  EXPECT_EQ(bar->time_text(), "6:45 am") << "a short skystate changes nothing";
  EXPECT_EQ(sky->GetToolTipText(), "The sky is clear.");
}

TEST_F(panels_test, IconsPingAndPadlock) {
  bool following = true;
  auto* bar = new kest_status_bar(frame, wxID_ANY, font, {[&] { return following; }, [&] { following = true; }, [] { return true; }}, random);
  bar->Show();
  bar->place_panel(0, 100, 800, 21);
  // The icon slots are 17-pixel squares at x 2, 20 and 38; nothing is drawn before an icons tag.
  EXPECT_EQ(lit_pixels(bar->back_buffer(), 2, 2, 17, 17), 0);
  // Each character switches one icon, so "101" shows icons 0 and 2.
  bar->set_icons("101");
  EXPECT_GT(lit_pixels(bar->back_buffer(), 2, 2, 17, 17), 40) << "icon 0";
  EXPECT_EQ(lit_pixels(bar->back_buffer(), 20, 2, 17, 17), 0) << "icon 1 hidden";
  EXPECT_GT(lit_pixels(bar->back_buffer(), 38, 2, 17, 17), 40) << "icon 2";
  for (int ms : {100, 200, 300}) bar->add_ping_sample(ms);
  // (100 + 200 + 300) / 3 = 200.
  EXPECT_EQ(bar->pings().average(), 200);
  const status_bar_geometry& g = bar->geometry();
  EXPECT_GT(count_in_row(bar->back_buffer(), g.text_y + 6, wxColour(0, 255, 0)), 0) << "the ping in green";
  EXPECT_EQ(lit_pixels(bar->back_buffer(), g.lock_x, 2, 19, 17), 0);
  following = false;
  bar->redraw_now();
  // redraw_now picks up following == false at once and draws the padlock at lock_x.
  EXPECT_GT(lit_pixels(bar->back_buffer(), g.lock_x, 2, 19, 17), 60) << "scrolled back: the padlock";
}

TEST_F(panels_test, GroupRowsHeightAndSeparator) {
  // setting and bottom are read through the callbacks at each set_group, so changing them between
  // calls takes effect at the next group.
  int setting = 1;
  bool bottom = false;
  auto* gd = new kest_group_display(frame, wxID_ANY, font, {[&] { return setting; }, [&] { return bottom; }});
  gd->set_place(group_place::column);
  // The 30-pixel height given here is replaced by the height computed for the group.
  gd->place_panel(10, 10, 160, 30);
  EXPECT_FALSE(gd->IsShown());
  gd->set_group("100 100 50 50 80 80 Ayla\n90 100 40 50 70 80 Borin\n10 20 5 10 8 8 -Cat-");
  ASSERT_TRUE(gd->IsShown());
  const group_rows r = gd->rows();
  EXPECT_EQ(gd->GetSize().y, 2 + 1 + 2 * r.full + r.compact + 1 + 6);
  EXPECT_EQ(gd->members()[2].name, "Cat");
  // With a full row of 20 this is 1 + 42 + 1 = 44, the separator place that group_row_places
  // gives.
  const int separator_y = 1 + 2 * (r.full + 1) + 1;
  EXPECT_EQ(pixel_of(gd->back_buffer(), 80, separator_y), wxColour(current_button_theme().separator_line().red(),
                                                                    current_button_theme().separator_line().green(),
                                                                    current_button_theme().separator_line().blue()));
  // Row 4 lies inside the first row's top hp bar.
  EXPECT_GT(count_in_row(gd->back_buffer(), 1 + 2 + 1, wxColour(160, 0, 0)), 10) << "the first hp bar";
  // At the bottom of the side column the top edge moves, the bottom stays.
  bottom = true;
  const int bottom_edge = gd->GetRect().GetBottom();
  gd->set_group("1 1 1 1 1 1 Ayla");
  EXPECT_EQ(gd->GetRect().GetBottom(), bottom_edge);
  // One full member: 1 + full + 1, grown upwards so that the bottom edge stays put.
  EXPECT_EQ(gd->GetSize().y, 1 + r.full + 1);
  gd->set_group("");
  EXPECT_FALSE(gd->IsShown()) << "an empty group hides the panel";
  setting = 0;
  gd->set_group("1 1 1 1 1 1 Ayla");
  EXPECT_FALSE(gd->IsShown()) << "switched off: stored, not shown";
  EXPECT_EQ(gd->members().size(), 1u);
}

TEST_F(panels_test, AGroupTallerThanTheWindowIsCutAtTheWindow) {
  auto* gd = new kest_group_display(frame, wxID_ANY, font, {[] { return 1; }, [] { return false; }});
  gd->set_place(group_place::column);
  gd->place_panel(10, 0, 160, 30);
  std::string payload;
  const int members = 60;
  // Each line ends with a newline; all 60 members must still be read despite the empty tail.
  for (int i = 0; i < members; ++i) payload += "100 100 50 50 80 80 Member" + std::to_string(i) + "\n";
  gd->set_group(payload);
  ASSERT_EQ(gd->members().size(), size_t(members));
  const int room = frame->GetClientSize().y;
  ASSERT_GT(group_panel_height(gd->members(), gd->rows()), room) << "the fixture must outgrow the window";
  EXPECT_EQ(gd->GetSize().y, room) << "the panel stops at the window's edge";
  // The rows that fit are drawn: the first hp bar at the top, bars down to the cut.
  const wxColour hp(160, 0, 0);
  EXPECT_GT(count_in_row(gd->back_buffer(), 1 + 2 + 1, hp), 10);
  const auto places = group_row_places(gd->members(), gd->rows());
  int last_whole = 0;
  while (last_whole + 1 < members && places[size_t(last_whole + 1)].y + gd->rows().full < room) ++last_whole;
  EXPECT_GT(count_in_row(gd->back_buffer(), places[size_t(last_whole)].y + 3, hp), 10) << "the last whole row";
}

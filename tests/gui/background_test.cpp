// The main frame's own surface on a real screen: the background image around
// the panels, the logo and caption in the corner each layout leaves free,
// and the logo click.
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <vector>

#include "common/environment.h"
#include "app/logo_png.h"
#include "input/kest_input_window.h"
#include "automap/kest_automap.h"
#include "gui/frame_fixture.h"

namespace {

std::vector<std::string> opened_urls;
void record_url(const std::string& url) { opened_urls.push_back(url); }


bool same(const wxImage& shot, int x, int y, const rgba& c) {
  return shot.GetRed(x, y) == c.red && shot.GetGreen(x, y) == c.green && shot.GetBlue(x, y) == c.blue;
}

class BackgroundFrame : public frame_test {
 protected:
  void SetUp() override {
    // As at start-up: the logo is a PNG.
    frame_test::SetUp();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    saved_launcher = browser_launcher;
    browser_launcher = record_url;
    opened_urls.clear();
  }
  void TearDown() override {
    browser_launcher = saved_launcher;
    frame_test::TearDown();
  }
  void open() {
    open_frame(server.port());
  }
  // Lays the frame out, then moves the panels into the middle so that the
  // corners and a band all round show the frame itself.
  void arrange(int layout, int style) {
    prefs.set_current_layout(layout);
    prefs.set_theme_bg_setting(style);
    frame->layout_frame();
    frame->main_window()->place_panel(250, 150, 400, 300);
    frame->input()->place_panel(250, 460, 400, 48);
    frame->Refresh();
  }
  bool logo_in_corner(int layout) const {
    const pixel_rect r = frame->logo_rect();
    const wxSize c = frame->GetClientSize();
    if (r.width < 192 || r.height < 43) return false;
    switch (layout) {
      case 0: return r.x + r.width == c.x && r.y + r.height == c.y;
      case 1: return r.x == 0 && r.y + r.height == c.y;
      default: return r.x == 0 && r.y == 0;
    }
  }

  void (*saved_launcher)(const std::string&) = nullptr;
};

wxImage decoded_logo() {
  wxMemoryInputStream in(logo_png, logo_png_size);
  return wxImage(in, wxBITMAP_TYPE_PNG);
}

}  // namespace

TEST_F(BackgroundFrame, PaintsTheBackgroundAroundThePanelsAndTheLogoInTheFreeCorner) {
  const wxImage logo = decoded_logo();
  ASSERT_TRUE(logo.IsOk());
  ASSERT_EQ(logo.GetSize(), wxSize(192, 43));
  struct look_case {
    int layout;
    int style;
  };
  const look_case cases[] = {
      {0, style_maze2}, {1, style_bubbles}, {2, style_none}, {0, style_solid}, {1, style_maze1},
  };
  open();
  const wxColour caption_colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " style " << c.style);
    arrange(c.layout, c.style);
    ASSERT_TRUE(pump_until([&] { return logo_in_corner(c.layout); }));
    const pixel_rect area = frame->logo_rect();
    const wxSize client = frame->GetClientSize();
    const pixel_bitmap& image = *frame->background().image();
    ASSERT_GE(image.width(), client.x);
    ASSERT_GE(image.height(), client.y);

    // The logo sits centred at the top of the area (5 pixels lower in the
    // bottom corners); the caption covers the last rows of the logo.
    const int logo_x = c.layout == 0 ? area.x + area.width - area.width / 2 - 96 : area.x + area.width / 2 - 96;
    const int logo_y = c.layout == 2 ? area.y : area.y + 5;
    const int caption_h = area.height - 43 + 5;
    const int clear_rows = c.layout == 2 ? 38 : 33;
    auto logo_shown = [&](const wxImage& shot) {
      for (int y = 0; y < clear_rows; ++y)
        for (int x = 0; x < 192; ++x)
          if (!same(shot, logo_x + x, logo_y + y, rgba(logo.GetRed(x, y), logo.GetGreen(x, y), logo.GetBlue(x, y))))
            return false;
      return true;
    };
    wxImage shot;
    ASSERT_TRUE(pump_until([&] {
      shot = on_screen(frame);
      return logo_shown(shot);
    })) << "the logo's rows above the caption, pixel for pixel";

    const bool map_on_frame = frame->map().automap()->IsShown() && frame->map().automap()->GetParent() == frame;
    const wxRect panels[] = {frame->main_window()->GetRect(), frame->input()->GetRect(),
                             map_on_frame ? frame->map().automap()->GetRect() : wxRect()};
    int background_pixels = 0, wrong = 0;
    for (int y = 0; y < client.y; ++y)
      for (int x = 0; x < client.x; ++x) {
        if (panels[0].Contains(x, y) || panels[1].Contains(x, y) || panels[2].Contains(x, y)) continue;
        if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) continue;
        ++background_pixels;
        if (!same(shot, x, y, image.pixel(x, y)) && wrong++ < 5)
          ADD_FAILURE() << "background differs at " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(background_pixels, client.x * client.y / 2);

    // The caption: the underlined host name, its fully covered pixels in
    // the button-shadow colour; the rest of the band shows what lies under.
    int exact = 0, drawn = 0;
    for (int y = area.y + area.height - caption_h; y < area.y + area.height; ++y)
      for (int x = area.x; x < area.x + area.width; ++x) {
        const int ly = y - logo_y, lx = x - logo_x;
        const bool over_logo = lx >= 0 && lx < 192 && ly >= 0 && ly < 43;
        const rgba under = over_logo ? rgba(logo.GetRed(lx, ly), logo.GetGreen(lx, ly), logo.GetBlue(lx, ly))
                                     : image.pixel(x, y);
        if (!same(shot, x, y, under)) ++drawn;
        if (same(shot, x, y, rgba(caption_colour.Red(), caption_colour.Green(), caption_colour.Blue()))) ++exact;
      }
    EXPECT_GT(drawn, 150);
    EXPECT_GT(exact, 10);
  }
}

// The screen keeps its own copy of the background, so the frame gives its
// pixels up once it has painted; a new look is drawn once more, shown and
// given up again.
TEST_F(BackgroundFrame, GivesUpItsPixelsOnceTheScreenHoldsThem) {
  open();
  for (int style : {style_maze2, style_bubbles}) {
    SCOPED_TRACE(style);
    arrange(0, style);
    ASSERT_TRUE(pump_until([&] { return logo_in_corner(0) && !frame->background().holds_pixels(); }));
    // What the screen shows is the image given up, drawn again here.
    wxImage shot;
    const pixel_bitmap& image = *frame->background().image();
    ASSERT_TRUE(pump_until([&] {
      shot = on_screen(frame);
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
          if (!same(shot, x, y, image.pixel(x, y))) return false;
      return true;
    })) << "the top left corner of the background";
    frame->Refresh();
    ASSERT_TRUE(pump_until([&] { return !frame->background().holds_pixels(); }));
  }
}

TEST_F(BackgroundFrame, LeftPressStrictlyInsideTheLogoOpensTheWebSite) {
  open();
  arrange(2, style_maze2);
  ASSERT_TRUE(pump_until([&] { return logo_in_corner(2); }));
  const pixel_rect r = frame->logo_rect();
  struct press_case {
    int x, y;
    bool opens;
  };
  const press_case cases[] = {
      {r.x + 1, r.y + 1, true},
      {r.x + r.width / 2, r.y + r.height / 2, true},
      {r.x + r.width - 1, r.y + r.height - 1, true},
      {r.x + r.width, r.y + 10, false},   // the right edge itself
      {r.x + 10, r.y + r.height, false},  // the bottom edge itself
      {r.x + r.width + 20, r.y + 10, false},
      {r.x + 10, r.y + r.height + 20, false},
  };
  wxUIActionSimulator sim;
  const std::string page = http_base(web_site_address()) + "/?bk";
  for (const auto& c : cases) {
    opened_urls.clear();
    ASSERT_TRUE(move_pointer(sim, frame->ClientToScreen(wxPoint(c.x, c.y))));
    ASSERT_TRUE(click_pointer(sim));
    if (c.opens) {
      ASSERT_TRUE(pump_until([] { return !opened_urls.empty(); })) << c.x << "," << c.y;
      EXPECT_EQ(opened_urls, std::vector<std::string>{page});
    } else {
      EXPECT_TRUE(opened_urls.empty()) << c.x << "," << c.y;
    }
  }
  EXPECT_NE(shown().find("\nOpening the main Varnholm web page in your browser...\n"), std::string::npos);

  // Dragging across the logo with the button held opens nothing more: only
  // the press counts.
  opened_urls.clear();
  ASSERT_TRUE(move_pointer(sim, frame->ClientToScreen(wxPoint(r.x + r.width + 30, r.y + 5))));
  ASSERT_TRUE(press_pointer(sim));
  for (int x = r.x + r.width + 20; x > r.x; x -= 20)
    EXPECT_TRUE(move_pointer(sim, frame->ClientToScreen(wxPoint(x, r.y + 5))));
  ASSERT_TRUE(release_pointer(sim));
  EXPECT_TRUE(opened_urls.empty());
}

TEST_F(BackgroundFrame, BeforeTheFirstPaintNoPressOpensAnything) {
  setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  frame = new kest_mw(prefs, "Varnholm", wxPoint(0, 0), wxSize(984, 728));
  EXPECT_EQ(frame->logo_rect(), pixel_rect{});
  const wxSize c = frame->GetClientSize();
  for (wxPoint p : {wxPoint(1, 1), wxPoint(20, 20), wxPoint(c.x - 20, c.y - 20), wxPoint(20, c.y - 20)}) {
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(p);
    press.m_leftDown = true;
    press.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(press);
  }
  EXPECT_TRUE(opened_urls.empty());
}

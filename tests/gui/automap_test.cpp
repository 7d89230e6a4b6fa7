// The map panel in the frame: compass clicks walk through a real loopback
// server, and the panel docks and floats.
#include <wx/uiaction.h>

#include "automap/compass.h"
#include "automap/kest_automap.h"
#include "app/menu_ids.h"
#include "gui/frame_fixture.h"

namespace {

// Sends the menu command straight to the frame's event handler and processes it synchronously, so
// a menu item can be chosen without the mouse or an open menu.
void click(kest_mw* frame, int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(e);
}

}  // namespace

TEST_F(frame_test, CompassClickWalksAndHoverLightsTheExit) {
  connect();
  log_in("Aldric");
  server.send(";sdirs;on AB;edirs;");  // exit mask 1: north only
  // The tag is parsed when the event loop runs, so the test pumps until the model reports the new
  // mask before it looks at the view.
  ASSERT_TRUE(pump_until([&] { return frame->map().automap()->model.exit_mask() == 1; }));
  kest_automap_renderer* view = frame->map().automap()->renderer;
  const int v = frame->map().automap()->model.view_size();
  ASSERT_TRUE(view->IsShownOnScreen());
  wxUIActionSimulator sim;
  // Straight above the centre: north.
  sim.MouseMove(view->ClientToScreen(wxPoint(v / 2, v / 2 - 50)));
  // The pointer is only over the view, so the compass has to appear on hover alone; the test
  // expects hover index 7 for the spot straight above the centre.
  ASSERT_TRUE(pump_until([&] { return view->compass_shown() && view->hovered() == 7; }));
  EXPECT_GT(count_pixels(view->back_buffer(), wxColour(0, 255, 0)), 20) << "north exists: a green outline";
  // No red pixel is expected while the hovered exit exists, so green and red outlines are never
  // drawn together here.
  EXPECT_EQ(count_pixels(view->back_buffer(), wxColour(255, 64, 64)), 0);
  ASSERT_TRUE(click_pointer(sim));
  // The click must send exactly the direction word and a newline to the loopback server.
  EXPECT_EQ(received(), "north\n");
  // The down arrow in the bottom right corner.
  sim.MouseMove(view->ClientToScreen(wxPoint(84 * v / 100 + 2, 84 * v / 100 + 2)));
  ASSERT_TRUE(pump_until([&] { return view->hovered() == 9; }));
  EXPECT_GT(count_pixels(view->back_buffer(), wxColour(255, 64, 64)), 20) << "no way down: a red outline";
  ASSERT_TRUE(click_pointer(sim));
  EXPECT_EQ(received(), "down\n");
  // The player's own room is no direction.
  sim.MouseMove(view->ClientToScreen(wxPoint(v / 2, v / 2)));
  // The centre cell is expected to hover as 0, and clicking it must send nothing.
  ASSERT_TRUE(pump_until([&] { return view->hovered() == 0; }));
  ASSERT_TRUE(click_pointer(sim));
  EXPECT_EQ(received(), "");
}

TEST_F(frame_test, MapIgnoresTheMouseBeforeLogin) {
  connect();
  kest_automap_renderer* view = frame->map().automap()->renderer;
  const int v = frame->map().automap()->model.view_size();
  wxUIActionSimulator sim;
  // The point lies 10 pixels below the top edge on the vertical centre line; without a login
  // neither the move nor the click may raise the compass or send a command.
  ASSERT_TRUE(move_pointer(sim, view->ClientToScreen(wxPoint(v / 2, 10))));
  ASSERT_TRUE(click_pointer(sim));
  EXPECT_FALSE(view->compass_shown());
  EXPECT_EQ(received(), "");
}

TEST_F(frame_test, UndockingMovesThePanelToItsOwnWindowAndBack) {
  open_frame(refused_port());
  ASSERT_TRUE(frame->settings().automap_docked);
  // Docked by default, the panel's parent is the frame itself; toggling Docked Map reparents it
  // into the separate map frame.
  EXPECT_EQ(frame->map().automap()->GetParent(), frame);
  click(frame, id_docked);  // Docked Map
  EXPECT_EQ(frame->map().automap()->GetParent(), frame->map().automap_frame());
  EXPECT_TRUE(frame->map().automap_frame()->IsShown());
  // Once undocked, the floating window's client area matches the panel's own size.
  EXPECT_EQ(frame->map().automap_frame()->GetClientSize(), frame->map().automap()->own_size());
  click(frame, id_big_map);  // Big Map: cell size 15, view 273
  // The client area is 2 pixels wider and 23 taller than the 273-pixel view.
  EXPECT_EQ(frame->map().automap_frame()->GetClientSize(), wxSize(275, 296));
  frame->map().automap_frame()->Close();  // closing it switches the map off
  EXPECT_EQ(frame->settings().automap_display, 0);
  EXPECT_FALSE(frame->map().automap_frame()->IsShown());
  // While the map is off, Big Map is greyed out in the menu.
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(id_big_map));
  click(frame, id_automap);  // Automap on again: the window comes back
  EXPECT_TRUE(frame->map().automap_frame()->IsShown());
  click(frame, id_docked);  // docked again
  // Docking again reparents the panel to the frame and hides the now-empty floating window.
  EXPECT_EQ(frame->map().automap()->GetParent(), frame);
  EXPECT_FALSE(frame->map().automap_frame()->IsShown());
}

TEST_F(frame_test, EmbeddedLayoutPutsTheMapInTheTextArea) {
  connect();
  click(frame, id_layout_embedded);
  // In the embedded layout the panel becomes a child of the main window's text control.
  EXPECT_EQ(frame->map().automap()->GetParent(), frame->main_window()->text);
  EXPECT_FALSE(frame->map().automap()->IsShown()) << "hidden until login";
  log_in("Aldric");
  EXPECT_TRUE(frame->map().automap()->IsShown());
  const wxRect r = frame->map().automap()->GetRect();
  // GetRight is the last pixel column inside the rectangle, so adding 1 gives the column just past
  // it; the 10 pixels that remain make up the right margin.
  EXPECT_EQ(r.GetRight() + 1 + 10, frame->main_window()->text->GetSize().x) << "top right corner, 10 pixels in";
  EXPECT_EQ(r.y, 10);
  click(frame, id_layout_left_bottom);
  EXPECT_EQ(frame->map().automap()->GetParent(), frame);
}

TEST_F(frame_test, ConfigTagSwitchesAndFlashesTheMap) {
  connect();
  log_in("Aldric");
  server.send(";sconfig;automap disable;econfig;");
  // The config tag is applied asynchronously, so the test waits on the setting before checking
  // visibility and the menu check mark.
  ASSERT_TRUE(pump_until([&] { return frame->settings().automap_display == 0; }));
  EXPECT_FALSE(frame->map().automap()->IsShown());
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(id_automap));
  server.send(";sconfig;automap flash;econfig;");
  ASSERT_TRUE(pump_until([&] { return frame->map().automap()->flashing(); }));
  EXPECT_TRUE(frame->map().automap()->IsShown());
  // A flash starts at 16 steps and counts down; pixel (5, 0) on the top row then alternates with
  // the step count: black on even, white on odd.
  EXPECT_EQ(frame->map().automap()->steps_left(), 16);
  const wxImage even = frame->map().automap()->back_buffer().ConvertToImage();
  EXPECT_EQ(wxColour(even.GetRed(5, 0), even.GetGreen(5, 0), even.GetBlue(5, 0)), *wxBLACK) << "phase 16: black";
  ASSERT_TRUE(pump_until([&] { return frame->map().automap()->steps_left() == 15; }));
  const wxImage odd = frame->map().automap()->back_buffer().ConvertToImage();
  EXPECT_EQ(wxColour(odd.GetRed(5, 0), odd.GetGreen(5, 0), odd.GetBlue(5, 0)), *wxWHITE) << "phase 15: white";
}

namespace {


// Counts every pixel whose red, green or blue is nonzero, so only pure black counts as unlit.
int lit_pixels(const wxImage& image) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) n += image.GetRed(x, y) || image.GetGreen(x, y) || image.GetBlue(x, y);
  return n;
}

// A whole map of grass rooms, each with a seed, arriving without a move.
std::string grass_map() {
  std::string p = "@";
  // The rows built here are 11, 12, 12 and 44 characters wide, with one newline each, 58 in all.
  for (int i = 0; i < 12; ++i) p += std::string(11, '@') + "\n";
  for (int i = 0; i < 11; ++i) p += std::string(12, '@') + "\n";
  for (int i = 0; i < 24; ++i) p += std::string(12, '@') + "\n";
  for (int i = 0; i < 11; ++i) {
    for (int r = 0; r < 11; ++r) p += "E@H@";
    p += "\n";
  }
  return p;
}

}  // namespace

// The panel's frame and title are redrawn on their own many times (a fight
// starting and ending, each flash step); the map inside must stay on screen.
TEST_F(frame_test, MapStaysOnScreenWhenThePanelRedrawsItsFrame) {
  connect();
  log_in("Aldric");
  // The map arrives on its own, with no move, so it is drawn only through this tag.
  server.send(";smap;" + grass_map() + ";emap;");
  kest_automap_renderer* view = frame->map().automap()->renderer;
  const int area = view->GetClientSize().x * view->GetClientSize().y;
  // The map counts as shown when more than half of the view's client area is lit on screen.
  auto map_shown = [&] { return lit_pixels(on_screen(view)) > area / 2; };
  ASSERT_TRUE(pump_until(map_shown)) << "the map on screen first";

  server.send(";tcombat;");
  ASSERT_TRUE(pump_until([&] { return frame->map().automap()->model.combat(); }));
  // The second argument bounds the wait; the map must come back in that time once combat redraws
  // the frame.
  EXPECT_TRUE(pump_until(map_shown, 1000)) << "during the fight";

  server.send(";tncombat;");
  ASSERT_TRUE(pump_until([&] { return !frame->map().automap()->model.combat(); }));
  EXPECT_TRUE(pump_until(map_shown, 1000)) << "after the fight";

  frame->map().automap()->flash();
  // Checked at once, without pumping: starting a flash must not blank the map even for one paint.
  EXPECT_TRUE(map_shown()) << "as the flash starts";
  const int step = frame->map().automap()->steps_left();
  // Waits for one countdown step so the redraw of the next flash phase is covered too.
  ASSERT_TRUE(pump_until([&] { return frame->map().automap()->steps_left() != step; }));
  EXPECT_TRUE(map_shown()) << "at the next flash step";
}

// In the "Embedded" layout the map floats over the text; text arriving
// beneath it must not paint over it.
TEST_F(frame_test, EmbeddedMapStaysOnScreenWhileTextArrives) {
  connect();
  click(frame, id_layout_embedded);
  log_in("Aldric");
  server.send(";smap;" + grass_map() + ";emap;");
  kest_automap_renderer* view = frame->map().automap()->renderer;
  const int area = view->GetClientSize().x * view->GetClientSize().y;
  auto map_shown = [&] { return lit_pixels(on_screen(view)) > area / 2; };
  auto frame_line_shown = [&] {
    const wxImage panel = on_screen(frame->map().automap());
    // Pixel (5, 0) of the panel lies on its top frame line, which has to stay non-black.
    return panel.GetRed(5, 0) || panel.GetGreen(5, 0) || panel.GetBlue(5, 0);
  };
  ASSERT_TRUE(pump_until([&] { return map_shown() && frame_line_shown(); })) << "the map on screen first";

  std::string lines;
  // Sixty long lines scroll the text so it passes under the map on the right side.
  for (int i = 0; i < 60; ++i) lines += "A line of text long enough to run beneath the map on the right side " + std::to_string(i) + "\n";
  server.send(lines + "marker line\n");
  // The marker is sent last, so once it appears in the text every line before it has been
  // received.
  ASSERT_TRUE(pump_until([&] { return shown().find("marker line") != std::string::npos; }));
  ASSERT_TRUE(display_caught_up());
  EXPECT_TRUE(map_shown()) << "the map view after text";
  EXPECT_TRUE(frame_line_shown()) << "the map's frame after text";
  // Passing true echoes the command locally, which makes the text control repaint without any
  // server traffic.
  frame->process_command("look", true);  // the local echo redraws the text too
  ASSERT_TRUE(display_caught_up());
  EXPECT_TRUE(map_shown()) << "the map view after the echo";
  EXPECT_TRUE(frame_line_shown()) << "the map's frame after the echo";
}

// Server text is ISO-8859-1: an area name with a letter above 0x7F is drawn,
// not dropped as malformed UTF-8.
TEST_F(frame_test, AreaNameWithLatin1LettersIsShown) {
  connect();
  log_in("Aldric");
  server.send(";sareaname;K\xe4lteheim Moor;eareaname;");
  ASSERT_TRUE(pump_until([&] { return frame->map().automap()->model.area_name() == "K\xe4lteheim Moor"; }));
  const wxImage panel = frame->map().automap()->back_buffer().ConvertToImage();
  int white = 0;
  // The scan skips a 2-pixel margin and covers rows 2 to 20; more than 40 pure white pixels there
  // count as drawn letters.
  for (int y = 2; y < 21; ++y)
    for (int x = 2; x < panel.GetWidth() - 2; ++x)
      white += panel.GetRed(x, y) == 255 && panel.GetGreen(x, y) == 255 && panel.GetBlue(x, y) == 255;
  EXPECT_GT(white, 40) << "the name's letters in the title strip";
}

TEST_F(frame_test, EmbeddedMapGoesWhenTheServerCloses) {
  connect();
  click(frame, id_layout_embedded);
  log_in("Aldric");
  ASSERT_TRUE(frame->map().automap()->IsShown());
  server.close_client();
  // The client is dropped on the server side, and the frame needs event-loop turns to notice the
  // session has ended.
  ASSERT_TRUE(pump_until([&] { return !frame->session().connected(); }));
  EXPECT_FALSE(frame->map().automap()->IsShown()) << "no empty map box over the text after the session";
}

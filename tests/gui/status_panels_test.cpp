// The status panels and button bars inside the real main frame: fed by a
// server on 127.0.0.1, clicked through the toolkit's UI simulator, placed by
// the frame's layout in each arrangement, and changed by the player's
// switches.
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/menu_ids.h"
#include "audio/audio_mixer.h"
#include "automap/kest_automap.h"
#include "buttons/kest_button_groups.h"
#include "buttons/kest_panel_paint.h"
#include "config/themes.h"
#include "gui/frame_fixture.h"
#include "input/kest_input_window.h"
#include "panels/kest_group_display.h"
#include "panels/kest_status_bar.h"
#include "panels/kest_status_display.h"

namespace {

// Sends the menu command straight through the frame's event handler, so the handler runs at once
// without a menu being opened, and the next line can check what it changed without pumping events.
void menu_click(kest_mw* frame, int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(e);
}

// Counts the pixels in row y whose red, green and blue all equal c exactly. For example, a bar 200
// pixels wide filled for 120 of 200 hit points gives 120.
int count_in_row(const wxImage& image, int y, const wxColour& c) {
  int n = 0;
  for (int x = 0; x < image.GetWidth(); ++x)
    n += image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue();
  return n;
}

// The leftmost x of a colour in a row, -1 when it is not there.
int first_in_row(const wxImage& image, int y, const wxColour& c) {
  for (int x = 0; x < image.GetWidth(); ++x)
    if (image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue())
      return x;
  return -1;
}

// Where a window is inside the frame's client area.
wxRect in_frame(wxWindow* w, kest_mw* frame) {
  // Turns the window's screen position into the frame's client coordinates, so windows with
  // different parents (the frame itself, or the main window's text area) can be compared in one
  // space.
  return wxRect(frame->ScreenToClient(w->GetScreenPosition()), w->GetSize());
}

// Three group members, one per line, with the name last; the tests wait for members().size() == 3
// to know this tag has been handled.
constexpr const char* group_payload =
    "120 120 80 80 100 100 Aldric\n140 140 0 0 90 90 Maren the Guard\n45 50 0 0 200 200 -a moor hound\n";

// Builds on frame_test, whose frame, server, prefs and event pumping every test here uses.
class status_panels_test : public frame_test {
 protected:
  // Logged in with hint button 1 given by the server; null if it never shows.
  kest_command_button* shown_hint_button() {
    connect();
    log_in("Aldric");
    // A hint button comes as its label, a newline, then its command, between ;sb1; and ;eb1;. The
    // label and command here are the ones later checks expect to see and receive.
    server.send(";sb1;Read the sign\nread sign;eb1;");
    // Slot 0 of the hint bar is hint button 1.
    kest_command_button* b = frame->status().hint_buttons()->buttons[0];
    // pump_until gives false when the button never shows, so callers must ASSERT_TRUE on the
    // result before using it.
    return pump_until([&] { return b->IsShown(); }) ? b : nullptr;
  }

  // Everything on, logged in, and every panel fed once.
  void play_with_everything() {
    // Both switches are changed before connecting, so the keypad and function-key bar are already
    // on when the session starts.
    prefs.change(&profile::direction_button_enable, 1);
    prefs.change(&profile::fkey_button_display, 1);
    connect();
    log_in("Aldric");
    // One send may carry several tagged blocks back to back, each opened by ;sNAME; and closed by
    // ;eNAME;.
    server.send(";shp;120 200 50 100 80 80;ehp;;sxpp;350 120;expp;;senemyhp;55 a grey wolf;eenemyhp;");
    server.send(";sskystate;110 0 720 12:00 pm;eskystate;;sicons;10100;eicons;");
    server.send(std::string(";sgroup;") + group_payload + ";egroup;");
    server.send(";sdirs;on AB;edirs;;sb1;Read the sign\nread sign;eb1;;sb2;Climb the ladder\nup;eb2;");
    server.send(";sbf1;Look around;ebf1;");
    // Only the function key, the last tag sent, is waited on here; tests that need the group or
    // other panels wait for those themselves.
    ASSERT_TRUE(pump_until([&] {
      return frame->status().fkey_buttons()->keys[0]->defined() && frame->status().fkey_buttons()->keys[0]->description() == "Look around";
    }));
  }
  void click(wxWindow* w) {
    // Raises the window among its siblings so the simulated click lands on it and not on a panel
    // floating over it.
    w->Raise();
    click_at(w);
  }
  // The windows a player sees in the frame (children of the frame and of the
  // main window's text area), each with its place in the frame.
  std::vector<std::pair<std::string, wxRect>> visible_panels() {
    std::vector<std::pair<std::string, wxRect>> out;
    auto add = [&](const std::string& name, wxWindow* w) {
      // Only windows shown on screen are listed, so a panel hidden by a switch or a layout is
      // simply missing from the result.
      if (w->IsShownOnScreen()) out.emplace_back(name, in_frame(w, frame));
    };
    add("status display", frame->status().status_display());
    add("status bar", frame->status().status_bar());
    add("group display", frame->status().group_display());
    add("input", frame->input());
    add("automap", frame->map().automap());
    // Direction buttons are named by index from 0 ("direction 3" is buttons[3]); hint and function
    // keys are named from 1 ("hint 1" is buttons[0]).
    for (size_t i = 0; i < frame->status().direction_buttons()->buttons.size(); ++i)
      add("direction " + std::to_string(i), frame->status().direction_buttons()->buttons[i]);
    for (size_t i = 0; i < frame->status().hint_buttons()->buttons.size(); ++i)
      add("hint " + std::to_string(i + 1), frame->status().hint_buttons()->buttons[i]);
    for (size_t i = 0; i < frame->status().fkey_buttons()->keys.size(); ++i)
      add("fkey " + std::to_string(i + 1), frame->status().fkey_buttons()->keys[i]);
    return out;
  }
};

}  // namespace

TEST_F(status_panels_test, HitPointTagFillsTheBarOnScreen) {
  connect();
  log_in("Aldric");
  kest_status_display* d = frame->status().status_display();
  // No switch is changed, so this checks the default state.
  ASSERT_TRUE(d->IsShown()) << "hit points and experience are on by default";
  server.send(";shp;120 200 50 100 80 80;ehp;");
  // Waits on the first and the last value in the tag, so the whole tag has been read before the
  // drawing is checked.
  ASSERT_TRUE(pump_until([&] { return d->model().points().hp == 120 && d->model().points().max_move == 80; }));
  const status_geometry& g = d->geometry();
  // Below about 40 pixels, the proportions checked below would say little.
  ASSERT_GT(g.bar_width, 40) << "the frame gives the bars the text column's width";
  // Two pixels below the top of the lower bar row, inside the fills rather than on their edges.
  const int row = g.lower_bar_y + 2;
  const wxColour hp_fill(128, 0, 0);
  // The fill is a proportion of the bar with integer division: with bar_width 150, 150 * 120 / 200
  // = 90 pixels. It is polled because painting lags behind the model.
  ASSERT_TRUE(pump_until([&] { return count_in_row(on_screen(d), row, hp_fill) == g.bar_width * 120 / 200; }))
      << count_in_row(on_screen(d), row, hp_fill) << " of " << g.bar_width;
  const wxImage shot = on_screen(d);
  EXPECT_EQ(first_in_row(shot, row, hp_fill), g.hp_x) << "the fill starts at the bar's left end";
  // Mana 50 of 100 fills half the width, and movement 80 of 80 fills all of it.
  EXPECT_EQ(count_in_row(shot, row, wxColour(0, 64, 160)), g.bar_width / 2) << "mana half full";
  EXPECT_EQ(count_in_row(shot, row, wxColour(160, 160, 0)), g.bar_width) << "movement full";
  // The panel spans the text column above the input line.
  EXPECT_EQ(in_frame(d, frame).GetBottom() + 1, in_frame(frame->input(), frame).GetTop());
  EXPECT_EQ(d->GetSize().x, frame->input()->GetSize().x);
}

TEST_F(status_panels_test, StatusPanelsShowTheLatestValuesDuringAFloodOfStatusTags) {
  connect();
  log_in("Aldric");
  kest_status_display* d = frame->status().status_display();
  kest_status_bar* bar = frame->status().status_bar();
  server.send(";sskystate;110 0 720 12:00 pm;eskystate;");
  // stop lets the main thread cut the sender short; flooding records whether the flood was still
  // running when the panels were seen drawn.
  std::atomic<bool> stop{false};
  std::atomic<bool> flooding{true};
  // Bounded in count and time: it ends by itself, and a client that keeps
  // the loop to itself while reading sees the flood end before anything else.
  std::thread sender([&] {
    std::string burst;
    // Hit points cycle through 100 to 106 of 200, so every burst changes the value, and the fill
    // is always at least half the bar.
    for (int i = 0; i < 200; ++i)
      burst += ";shp;" + std::to_string(100 + i % 7) + " 200 50 100 80 80;ehp;;sxpp;350 120;expp;;senemyhp;55 a grey wolf;eenemyhp;";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // At most 20000 bursts or ten seconds, whichever ends first, so the thread ends by itself.
    for (int i = 0; i < 20000 && !stop && std::chrono::steady_clock::now() < end; ++i) server.send(burst);
    flooding = false;
  });
  const wxColour hp_fill(128, 0, 0), sky(85, 170, 255);
  auto drawn = [&] {
    const status_geometry& g = d->geometry();
    const wxImage sky_shot = on_screen(bar->sky_bar);
    // Half the bar rather than an exact count, since the latest value drawn can be anywhere from
    // 100 to 106.
    return count_in_row(on_screen(d), g.lower_bar_y + 2, hp_fill) >= g.bar_width / 2 &&
           wxColour(sky_shot.GetRed(3, 2), sky_shot.GetGreen(3, 2), sky_shot.GetBlue(3, 2)) == sky;
  };
  // Gives up after 8 seconds, under the sender's 10, so a pass can still land while the flood
  // runs.
  const bool seen = pump_until(drawn, 8000);
  // Read before stop is set; otherwise the sender could end because of stop and not because the
  // flood ran out.
  const bool during_flood = flooding;
  stop = true;
  // The loop keeps pumping while the sender winds down, and the join comes only after it reports
  // it has stopped.
  pump_until([&] { return !flooding; }, 20000);
  sender.join();
  EXPECT_TRUE(seen) << "the bars and the sky are on screen";
  EXPECT_TRUE(during_flood) << "while the tags were still pouring in";
}

TEST_F(status_panels_test, HintButtonClickReachesTheServerWithEcho) {
  connect();
  log_in("Aldric");
  // The clear comes first, so hint 1 is the only defined button when the click is made.
  server.send(";sbclear;;ebclear;;sb1;Read the sign\nread sign;eb1;");
  kest_command_button* b = frame->status().hint_buttons()->buttons[0];
  ASSERT_TRUE(pump_until([&] { return b->IsShown() && b->label() == "Read the sign"; }));
  click(b);
  // The button's command goes out as one line ending in a newline.
  EXPECT_EQ(received(), "read sign\n");
  EXPECT_NE(shown().find("read sign"), std::string::npos) << "echoed in the main window";
  EXPECT_TRUE(frame->input()->editor->HasFocus()) << "the keyboard goes back to the input line";
}

TEST_F(status_panels_test, ClickOnAnyDisplayPanelGivesTheKeyboardBackToTheInputLine) {
  play_with_everything();
  kest_status_bar* bar = frame->status().status_bar();
  const struct {
    const char* name;
    wxWindow* panel;
    wxPoint at;
  } panels[] = {
      {"status display", frame->status().status_display(), wxDefaultPosition},
      {"status bar", bar, wxPoint(bar->geometry().sky_x + bar->geometry().sky_width + 4, bar->GetSize().y / 2)},
      {"sky bar", bar->sky_bar, wxDefaultPosition},
      {"group display", frame->status().group_display(), wxDefaultPosition},
  };
  // Somewhere else to hold the keyboard first, so the click must move it.
  auto* elsewhere = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 0), wxSize(40, 20));
  // Brings the frame forward so the simulated clicks reach it.
  frame->Raise();
  for (const auto& p : panels) {
    ASSERT_TRUE(pump_until([&] { return p.panel->IsShownOnScreen(); })) << p.name;
    // Before each click the keyboard is moved to the extra control and confirmed there, so each
    // panel's click has to move it back.
    elsewhere->SetFocus();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == elsewhere; })) << p.name;
    click_at(p.panel, p.at);
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input()->editor; }))
        << p.name << ": the keyboard is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "nothing");
  }
  // Removes the extra control so it does not stay in the frame.
  elsewhere->Destroy();
}

TEST_F(status_panels_test, DirectionButtonSendsItsDirectionOnceSwitchedOn) {
  prefs.change(&profile::direction_button_enable, 1);
  connect();
  log_in("Aldric");
  kest_direction_buttons* dirs = frame->status().direction_buttons();
  // Index 3 is the north button; the menu test labels the same slot "N: north".
  kest_command_button* north = dirs->buttons[3];
  ASSERT_TRUE(north->IsShown());
  // Disabled until a ;sdirs; tag arrives, and a click in that state sends nothing.
  ASSERT_TRUE(north->is_disabled()) << "the keypad waits for the server's word";
  click(north);
  EXPECT_EQ(received(), "");
  // "on", exits north (bit 1) and southwest (bit 32): "B" "B".
  server.send(";sdirs;on BB;edirs;");
  ASSERT_TRUE(pump_until([&] { return !north->is_disabled(); }));
  // North and southwest light up from the tag's exits, and east, absent from it, stays dark.
  EXPECT_TRUE(north->lit());
  EXPECT_TRUE(dirs->buttons[8]->lit()) << "southwest";
  EXPECT_FALSE(dirs->buttons[7]->lit()) << "east";
  click(north);
  EXPECT_EQ(received(), "north\n");
  // "off" disables the keypad again.
  server.send(";sdirs;off;edirs;");
  ASSERT_TRUE(pump_until([&] { return north->is_disabled(); }));
}

TEST_F(status_panels_test, FunctionKeySendsOnlyWhileLoggedIn) {
  prefs.change(&profile::fkey_button_display, 1);
  connect();
  // Index 1 is F2, which goes out as "f02".
  kest_fkey_button* f2 = frame->status().fkey_buttons()->keys[1];
  ASSERT_TRUE(f2->IsShown());
  EXPECT_FALSE(f2->defined());
  // Before the login the key is undefined and a click sends nothing.
  click(f2);
  EXPECT_EQ(received(), "") << "not logged in: nothing goes out";
  log_in("Aldric");
  EXPECT_TRUE(f2->defined()) << "login defines every key";
  server.send(";sbf2;;ebf2;");  // an empty definition: undefined, still sends
  ASSERT_TRUE(pump_until([&] { return !f2->defined(); }));
  click(f2);
  // Even undefined, a key sends its name once logged in.
  EXPECT_EQ(received(), "f02\n");
  // Unlike hint and direction buttons, function keys leave no echo in the main window.
  EXPECT_EQ(shown().find("f02"), std::string::npos) << "function keys are not echoed";
}

TEST_F(status_panels_test, PanelsNeverOverlapInAnyLayout) {
  play_with_everything();
  // All three members are waited for, so the group display has its full height before rectangles
  // are compared.
  ASSERT_TRUE(pump_until([&] { return frame->status().group_display()->members().size() == 3; }));
  for (int layout : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << "layout " << layout);
    // Layouts 0, 1 and 2 are tried in turn; the frame is redrawn before measuring each.
    prefs.set_current_layout(layout);
    ASSERT_TRUE(display_caught_up());
    const auto panels = visible_panels();
    std::vector<std::string> names;
    for (const auto& p : panels) names.push_back(p.first);
    // These panels must be on screen in every layout, so an overlap test that passed only because
    // a panel was hidden would fail here.
    for (const char* must : {"status display", "status bar", "group display", "input", "automap", "direction 3",
                             "hint 1", "hint 2", "fkey 1"})
      EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must << " is not showing";
    // The client area starts at the origin in the same coordinates in_frame gives.
    const wxRect client(wxPoint(0, 0), frame->GetClientSize());
    for (size_t i = 0; i < panels.size(); ++i) {
      EXPECT_TRUE(client.Contains(panels[i].second)) << panels[i].first << " leaves the frame";
      for (size_t j = i + 1; j < panels.size(); ++j) {
        // The map and the group list float over the text in "Embedded";
        // among themselves and the other panels they never overlap.
        EXPECT_FALSE(panels[i].second.Intersects(panels[j].second))
            << panels[i].first << " overlaps " << panels[j].first;
      }
    }
    // Nothing but the map and the group list covers the text area.
    const wxRect text = in_frame(frame->main_window(), frame);
    // The map and the group list are the only panels allowed over the text area.
    for (const auto& p : panels)
      if (p.first != "automap" && p.first != "group display")
        EXPECT_FALSE(text.Intersects(p.second)) << p.first << " covers the main window";
    // In layout 0 the group display is a child of the main window's text; in the others it sits in
    // a column of the frame.
    const bool embedded = frame->status().group_display()->GetParent() == frame->main_window()->text;
    EXPECT_EQ(embedded, layout == 0);
    EXPECT_EQ(frame->status().group_display()->place(), layout == 0 ? group_place::embedded : group_place::column);
  }
}

TEST_F(status_panels_test, LeftBottomGroupGrowsUpwardsAboveTheButtonRow) {
  play_with_everything();
  kest_group_display* g = frame->status().group_display();
  ASSERT_TRUE(pump_until([&] { return g->IsShown() && g->members().size() == 3; }));
  const wxRect before = g->GetRect();
  // Above the docked map, which sits above the function keys.
  const wxRect map = frame->map().automap()->GetRect();
  // The map's bottom sits two pixels above the bottom of the client area.
  EXPECT_EQ(map.GetBottom() + 1, frame->GetClientSize().y - 2);
  // The group's bottom sits ten pixels above the map's top.
  EXPECT_EQ(before.GetBottom() + 1, map.GetTop() - 10);
  // Only one member is left, so the list gets shorter.
  server.send(";sgroup;120 120 80 80 100 100 Aldric\n;egroup;");
  ASSERT_TRUE(pump_until([&] { return g->members().size() == 1; }));
  // The bottom edge stays put while the height shrinks, so the list grows and shrinks upward from
  // a fixed bottom.
  EXPECT_EQ(g->GetRect().GetBottom(), before.GetBottom());
  EXPECT_LT(g->GetRect().height, before.height);
}

TEST_F(status_panels_test, StatusBarShowsSkyTimeIconsAndPing) {
  connect();
  kest_status_bar* bar = frame->status().status_bar();
  // The status bar stays hidden until the login.
  EXPECT_FALSE(bar->IsShown()) << "the bar waits for the login";
  log_in("Aldric");
  ASSERT_TRUE(bar->IsShown());
  // The bar's top is one pixel below the input's bottom, directly under it.
  EXPECT_EQ(in_frame(bar, frame).GetTop(), in_frame(frame->input(), frame).GetBottom() + 1) << "under the input";
  server.send(";sskystate;110 3 720 12:00 pm;eskystate;;sicons;101;eicons;;sevent;bkpong;eevent;");
  // Waits on the pong, the last tag sent; the time, icons and sky are then checked without
  // waiting.
  ASSERT_TRUE(pump_until([&] { return bar->pings().count() == 1; }));
  EXPECT_EQ(bar->time_text(), "12:00 pm");
  // "101" sets icons 0 and 2 and leaves icon 1 off.
  EXPECT_TRUE(bar->icons()[0] && !bar->icons()[1] && bar->icons()[2]);
  EXPECT_EQ(bar->sky_bar->sky().minute, 720);
  // The sky's daylight colour on screen, inside the bar.
  ASSERT_TRUE(pump_until([&] {
    const wxImage s = on_screen(bar->sky_bar);
    // Pixel (3, 2) lies inside the sky bar, and the colour must be the daylight sky compared in
    // the flood test too.
    return wxColour(s.GetRed(3, 2), s.GetGreen(3, 2), s.GetBlue(3, 2)) == wxColour(85, 170, 255);
  }));
  // "Sky Bar" off hides the sky, the bar stays.
  menu_click(frame, id_sky_bar);
  EXPECT_FALSE(bar->sky_bar->IsShown());
  EXPECT_TRUE(bar->IsShown());
  menu_click(frame, id_sky_bar);
  EXPECT_TRUE(bar->sky_bar->IsShown());
  // "Status Bar" off hides it and gives its row to the text.
  const int text_height = frame->main_window()->GetSize().y;
  menu_click(frame, id_status_bar);
  EXPECT_FALSE(bar->IsShown());
  // Hiding the bar gives its 21-pixel row to the main window.
  EXPECT_EQ(frame->main_window()->GetSize().y, text_height + 21);
  menu_click(frame, id_status_bar);
  EXPECT_TRUE(bar->IsShown());
}

TEST_F(status_panels_test, ScrolledBackMainWindowShowsThePadlockWhichUnlocks) {
  connect();
  log_in("Aldric");
  std::string lines;
  // 120 lines, far more than one screen, so page_up can scroll away from the end.
  for (int i = 0; i < 120; ++i) lines += "line " + std::to_string(i) + "\n";
  server.send(lines);
  ASSERT_TRUE(pump_until([&] { return shown().find("line 119") != std::string::npos; }));
  kest_status_bar* bar = frame->status().status_bar();
  const int lock_x = bar->geometry().lock_x;
  // The padlock counts as drawn when more than 10 pixels in a 15 by 15 square near lock_x have red
  // above 60.
  auto padlock_drawn = [&] {
    const wxImage s = on_screen(bar);
    int lit = 0;
    for (int y = 3; y < 18; ++y)
      for (int x = lock_x + 3; x < lock_x + 18 && x < s.GetWidth(); ++x) lit += s.GetRed(x, y) > 60;
    return lit > 10;
  };
  // While the view follows new text, no padlock is drawn.
  EXPECT_FALSE(padlock_drawn());
  // The view is held, then scrolled back a page, so it no longer follows.
  frame->main_window()->hold();
  frame->main_window()->page_up();
  ASSERT_FALSE(frame->main_window()->is_following());
  ASSERT_TRUE(pump_until(padlock_drawn));
  wxUIActionSimulator sim;
  // The pointer is moved onto the padlock's middle before the click, through the toolkit's
  // simulator.
  ASSERT_TRUE(move_pointer(sim, bar->ClientToScreen(wxPoint(lock_x + 10, 10))));
  ASSERT_TRUE(click_pointer(sim));
  ASSERT_TRUE(pump_until([&] { return frame->main_window()->is_following(); }));
  EXPECT_TRUE(pump_until([&] { return !padlock_drawn(); }));
}

TEST_F(status_panels_test, DisconnectLeavesOfflineHintsAndClearedPanels) {
  play_with_everything();
  kest_hint_buttons* hints = frame->status().hint_buttons();
  ASSERT_TRUE(pump_until([&] { return hints->buttons[1]->IsShown(); }));
  // The server closes the connection, so the drop is not one the player asked for.
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return !frame->session().connected(); }));
  // The drop was no one's wish: the status bar stays only for the reconnect
  // countdown, and goes with it.
  EXPECT_EQ(frame->status().status_bar()->notice().rfind("Reconnecting in ", 0), 0u);
  // Stopping the countdown should take the status bar away with it.
  frame->reconnect().stop();
  EXPECT_FALSE(frame->status().status_bar()->IsShown());
  EXPECT_FALSE(frame->status().status_display()->IsShown());
  EXPECT_FALSE(frame->status().group_display()->IsShown());
  EXPECT_TRUE(frame->status().group_display()->members().empty());
  EXPECT_FALSE(frame->status().fkey_buttons()->keys[0]->defined());
  EXPECT_TRUE(frame->status().direction_buttons()->buttons[3]->is_disabled());
  EXPECT_EQ(frame->status().status_bar()->pings().count(), 0);
  // Only "Connect" and "Quit" remain, first and last.
  for (size_t i = 0; i < hints->buttons.size(); ++i) {
    // Offline, only slots 0 and 11 stay shown.
    const bool offline = i == 0 || i == 11;
    EXPECT_EQ(hints->buttons[i]->IsShown(), offline) << "hint " << i + 1;
  }
  EXPECT_EQ(hints->buttons[0]->label(), "Connect");
  EXPECT_EQ(hints->buttons[0]->command(), "connect");
  EXPECT_EQ(hints->buttons[11]->label(), "Quit");
  // Connect sits above Quit in the bar.
  EXPECT_LT(hints->buttons[0]->GetPosition().y, hints->buttons[11]->GetPosition().y);
}

TEST_F(status_panels_test, SwitchesTakeEffectOnThePanels) {
  play_with_everything();
  kest_group_display* g = frame->status().group_display();
  ASSERT_TRUE(pump_until([&] { return g->IsShown(); }));
  // Group display off and back on, from the menu.
  menu_click(frame, id_group_off);
  EXPECT_FALSE(g->IsShown());
  menu_click(frame, id_group_horizontal);
  EXPECT_TRUE(g->IsShown());
  // Hit-point bar off: the status display loses its lower row and shrinks.
  kest_status_display* d = frame->status().status_display();
  // Two rows of 21 pixels; without the bar row the display is a single 21-pixel row.
  ASSERT_EQ(d->GetSize().y, 42);
  menu_click(frame, id_hp_bar);
  EXPECT_EQ(d->GetSize().y, 21);
  EXPECT_FALSE(d->model().shown().bars);
  menu_click(frame, id_hp_bar);
  EXPECT_EQ(d->GetSize().y, 42);
  EXPECT_TRUE(d->IsShown());
  // Direction and hint buttons hidden by their switches.
  menu_click(frame, id_direction_buttons);
  EXPECT_FALSE(frame->status().direction_buttons()->buttons[3]->IsShown());
  menu_click(frame, id_hint_buttons);
  EXPECT_FALSE(frame->status().hint_buttons()->buttons[0]->IsShown());
  menu_click(frame, id_hint_buttons);
  EXPECT_TRUE(frame->status().hint_buttons()->buttons[0]->IsShown());
  // Slot 5 was never defined by the server, so turning the bar back on does not show it.
  EXPECT_FALSE(frame->status().hint_buttons()->buttons[5]->IsShown()) << "an undefined slot stays hidden";
  // A bigger font measures the group rows again.
  const int rows = g->rows().full;
  // Three steps up in font size, so the change in row count is large enough to see.
  menu_click(frame, id_bigger_font);
  menu_click(frame, id_bigger_font);
  menu_click(frame, id_bigger_font);
  EXPECT_GT(g->rows().full, rows);
}

TEST_F(status_panels_test, ThemeChangeRepaintsTheButtons) {
  kest_command_button* b = shown_hint_button();
  ASSERT_TRUE(b);
  // The fill of the normal image, just inside the bevel, top left.
  auto fill = [&] {
    const wxImage image = b->image(button_image::normal).ConvertToImage();
    return wxColour(image.GetRed(4, 4), image.GetGreen(4, 4), image.GetBlue(4, 4));
  };
  // The fill under the theme in use before the switch.
  const wxColour yellow = fill();
  // The first theme item selects the theme stored as 2.
  menu_click(frame, id_button_first);  // "Red"
  ASSERT_EQ(frame->settings().current_theme, 2);
  EXPECT_NE(fill(), yellow) << fill().GetAsString(wxC2S_CSS_SYNTAX);
  // After the switch the fill must equal slot 3 of the current theme.
  EXPECT_EQ(fill(), wxColour(to_wx(current_button_theme().slots[3]))) << "the red theme's lit fill";
}

TEST_F(status_panels_test, ConfigFlashesBlinkTheHintButtonsAndTheStatusDisplay) {
  connect();
  log_in("Aldric");
  server.send(";sconfig;hint_buttons flash;econfig;");
  ASSERT_TRUE(pump_until([&] { return frame->status().hint_buttons()->buttons[0]->flashing(); }));
  // Slot 11 is hidden while logged in, yet it flashes too.
  EXPECT_TRUE(frame->status().hint_buttons()->buttons[11]->flashing()) << "all twelve, shown or not";
  server.send(";sconfig;status_bar flash;econfig;");
  ASSERT_TRUE(pump_until([&] { return frame->status().status_display()->flashing(); }));
  // The flash draws the top edge in its colour: black at count 16.
  const wxImage image = frame->status().status_display()->back_buffer().ConvertToImage();
  EXPECT_EQ(wxColour(image.GetRed(50, 0), image.GetGreen(50, 0), image.GetBlue(50, 0)), *wxBLACK);
}

TEST_F(status_panels_test, EndOfCombatTakesTheEnemyAway) {
  connect();
  log_in("Aldric");
  kest_status_display* d = frame->status().status_display();
  // The enemy bar's fill, counted over the whole panel as drawn.
  auto enemy_fill = [&] {
    const wxImage image = d->back_buffer().ConvertToImage();
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y) n += count_in_row(image, y, wxColour(128, 64, 32));
    return n;
  };
  // Combat starts, then the enemy is at 55 percent.
  server.send(";scombat;;ecombat;;senemyhp;55 a grey wolf;eenemyhp;");
  ASSERT_TRUE(pump_until([&] { return d->model().enemy_name() == "a grey wolf"; }));
  EXPECT_EQ(d->model().enemy_percent(), 55);
  ASSERT_TRUE(pump_until([&] { return enemy_fill() > 0; })) << "the wolf's bar is drawn";
  server.send(";sncombat;;encombat;");
  // The end of combat sets the percentage to -1.
  ASSERT_TRUE(pump_until([&] { return d->model().enemy_percent() == -1; }));
  EXPECT_EQ(d->model().enemy_name(), "(no enemy)");
  // The display stays shown with its enemy bar drawn empty.
  EXPECT_TRUE(d->IsShown());
  ASSERT_TRUE(pump_until([&] { return enemy_fill() == 0; })) << "the bar is drawn empty again";
}

TEST_F(status_panels_test, ButtonPressClicksOnceThroughTheSoundOutput) {
  kest_command_button* b = shown_hint_button();
  ASSERT_TRUE(b);
  // Sources stay in the mixer's list instead of playing out, to be counted.
  frame->sound().mixer().run_without_output();
  // System sounds are switched on only after the mixer change, so the click is counted and not
  // played.
  prefs.system_audio_enable = 1;
  click(b);
  EXPECT_EQ(received(), "read sign\n");
  // A press and its release together add one source, not two.
  EXPECT_EQ(frame->sound().mixer().active_count(), 1u) << "one click for one press and release";
}

TEST_F(status_panels_test, OfflineConnectButtonOpensANewSession) {
  connect();
  log_in("Aldric");
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return !frame->session().connected(); }));
  // Offline, slot 0 is the Connect button.
  kest_command_button* connect_button = frame->status().hint_buttons()->buttons[0];
  ASSERT_TRUE(connect_button->IsShown());
  click(connect_button);
  // The click makes the client open a new connection to the same server.
  ASSERT_TRUE(server.accept_client());
  // The client's first line carries the session's uuid; exactly that many bytes are read and
  // compared.
  const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
  EXPECT_EQ(server.receive(ident.size()), ident);
  // A new session starts with no hint buttons at all.
  EXPECT_FALSE(connect_button->IsShown());
  EXPECT_FALSE(frame->status().hint_buttons()->buttons[11]->IsShown());
}

// The "&Buttons" menu lists every hint button with a command and the eight
// function keys, follows the server's changes, and each item does what a
// click on its button does.
TEST_F(status_panels_test, ButtonsMenuListsTheButtonsAndClicksThem) {
  connect();
  log_in("Aldric");
  // Hint 3's label contains "&", which the menu must show as a plain ampersand.
  server.send(";sbclear;;ebclear;;sb1;Read the sign\nread sign;eb1;;sb3;Climb & rest\nup;eb3;;sbf2;Look around;ebf2;");
  kest_hint_buttons* hints = frame->status().hint_buttons();
  ASSERT_TRUE(pump_until([&] {
    return hints->buttons[2]->label() == "Climb & rest" && frame->status().fkey_buttons()->keys[1]->defined() &&
           frame->status().fkey_buttons()->keys[1]->description() == "Look around";
  }));
  wxMenuBar* bar = frame->GetMenuBar();
  // FindMenu matches the title with its mnemonic marker, and wxNOT_FOUND means no such menu.
  const int at = bar->FindMenu("&Buttons");
  ASSERT_NE(at, wxNOT_FOUND);
  auto listing = [&] {
    std::vector<std::string> out;
    for (wxMenuItem* item : bar->GetMenu(size_t(at))->GetMenuItems())
      out.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
    return out;
  };
  // Only hints 1 and 3 are listed, since they are defined. "&&" is how a literal "&" appears in a
  // menu label. Each of the eight F-keys is listed, with its description after a colon when it has
  // one.
  EXPECT_EQ(listing(), (std::vector<std::string>{"Read the sign", "Climb && rest", "-", "F1", "F2: Look around", "F3",
                                                 "F4", "F5", "F6", "F7", "F8", "-", "&Directions"}));
  // F2's item is enabled because the session is logged in.
  EXPECT_TRUE(bar->IsEnabled(id_fkey_button_first + 1));
  // The keypad's items follow its buttons: off until the server's word.
  EXPECT_EQ(bar->FindItem(id_direction_button_first + 3)->GetItemLabel(), "N: north");
  EXPECT_FALSE(bar->IsEnabled(id_direction_button_first + 3));
  server.send(";sdirs;on BB;edirs;");
  ASSERT_TRUE(pump_until([&] { return bar->IsEnabled(id_direction_button_first + 3); }));
  struct item {
    int id;
    std::string sent;
    bool echoed;
  };
  // Hint 1, hint 3, F2 and north, each with the line it should send and whether it leaves an echo.
  for (const item& i : {item{id_hint_button_first, "read sign", true}, item{id_hint_button_first + 2, "up", true},
                        item{id_fkey_button_first + 1, "f02", false}, item{id_direction_button_first + 3, "north", true}}) {
    // An echo shows as text added to the main window after the click.
    const std::string before = shown();
    menu_click(frame, i.id);
    EXPECT_EQ(received(), i.sent + "\n") << i.id;
    EXPECT_EQ(shown().size() > before.size(), i.echoed) << i.id;
    // The keyboard must stay on the input line after each menu command.
    EXPECT_TRUE(pump_until([&] { return frame->input()->editor->HasFocus(); })) << "the keyboard stays with the input line";
  }
  // Clearing the hints leaves only a disabled "No Hint Buttons" item at the top.
  server.send(";sbclear;;ebclear;");
  ASSERT_TRUE(pump_until([&] { return hints->buttons[0]->is_disabled(); }));
  EXPECT_EQ(listing().front(), "No Hint Buttons");
  EXPECT_FALSE(bar->IsEnabled(id_no_hint_buttons));
}

// High contrast, chosen in the Preferences menu: the text comes out light
// on black (dark blue turns light blue), the bars get a yellow box, the map
// a double border, and the text font grows to 14 points; switched off, new
// text takes the chosen colours again and the font stays.
TEST_F(status_panels_test, HighContrastDrawsTheTextBarsAndMapInItsColours) {
  connect();
  log_in("Aldric");
  kest_status_display* d = frame->status().status_display();
  server.send(";shp;120 200 50 100 80 80;ehp;");
  ASSERT_TRUE(pump_until([&] { return d->model().points().hp == 120; }));
  const wxColour yellow(255, 255, 0), dark_blue(0x00, 0x00, 0xCC), light_blue(0x90, 0x90, 0xFF);
  // Counts yellow one pixel above the lower bar row, where the high-contrast box edge is drawn.
  auto box_row = [&] { return count_in_row(d->back_buffer().ConvertToImage(), d->geometry().lower_bar_y - 1, yellow); };
  // Pixel (1, 10) lies on the map's border.
  auto map_border = [&] {
    const wxImage map = frame->map().automap()->back_buffer().ConvertToImage();
    return wxColour(map.GetRed(1, 10), map.GetGreen(1, 10), map.GetBlue(1, 10));
  };
  // The starting state: no box, a black map border and a font smaller than 14 points.
  ASSERT_EQ(box_row(), 0);
  ASSERT_EQ(map_border(), *wxBLACK);
  ASSERT_LT(frame->settings().font_size, 14);

  menu_click(frame, id_high_contrast);
  EXPECT_EQ(frame->settings().high_contrast, 1);
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(id_high_contrast));
  // Turning it on raises the text font to 14 points.
  EXPECT_EQ(frame->settings().font_size, 14);
  // Yellow over at least three bar widths in that row, one box edge for each of the three bars
  // drawn side by side.
  ASSERT_TRUE(pump_until([&] { return box_row() >= 3 * d->geometry().bar_width; })) << box_row();
  EXPECT_TRUE(pump_until([&] { return map_border() == yellow; })) << map_border().GetAsString().ToStdString();
  const std::string marker = "[blue 1]";
  // SGR 34 sets a blue foreground; the marker shows when the line has arrived.
  server.send("\x1b[34mHHHHMMMM\x1b[0m " + marker + "\n");
  ASSERT_TRUE(pump_until([&] { return shown().find(marker) != std::string::npos; }));
  EXPECT_TRUE(pump_until([&] { return count_pixels(frame->main_window()->text->back_buffer(), light_blue) > 20; }));
  // With high contrast on, none of the chosen dark blue is left on screen.
  EXPECT_EQ(count_pixels(frame->main_window()->text->back_buffer(), dark_blue), 0);

  menu_click(frame, id_high_contrast);
  EXPECT_EQ(frame->settings().high_contrast, 0);
  // Turning it off keeps the larger font.
  EXPECT_EQ(frame->settings().font_size, 14) << "the larger font stays";
  server.send("\x1b[34mHHHHMMMM\x1b[0m [blue 2]\n");
  ASSERT_TRUE(pump_until([&] { return shown().find("[blue 2]") != std::string::npos; }));
  // New text is drawn in the chosen dark blue again.
  EXPECT_TRUE(pump_until([&] { return count_pixels(frame->main_window()->text->back_buffer(), dark_blue) > 20; }));
  // The yellow box goes away once high contrast is off.
  EXPECT_TRUE(pump_until([&] { return box_row() == 0; }));
}

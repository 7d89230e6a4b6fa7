// The channel and popup windows in the main frame against a real server on
// 127.0.0.1: routing, the bytes a popup button sends, the "&Windows" menu
// through a disconnect, the layout, and popup places kept in varnholm.cfg
// across a restart.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "app/kest_area_status.h"
#include "app/menu_ids.h"
#include "buttons/kest_button_groups.h"
#include "config/key_value_store.h"
#include "display/kest_find_bar.h"
#include "gui/frame_fixture.h"
#include "gui/window_manager.h"
#include "input/kest_input_window.h"
#include "windows/kest_channel_window.h"
#include "windows/kest_popup_window.h"
#include "windows/root_window.h"

namespace {

void click(wxWindow* w) { click_at(w); }

class windows_frame : public frame_test {
 protected:
  // Server text and tags, then a marker the main window shows once all of it
  // went through the client.
  void from_server(const std::string& bytes) {
    static int n = 0;
    const std::string marker = "[done " + std::to_string(++n) + "]";
    server.send(bytes + marker + "\n");
    ASSERT_TRUE(pump_until([&] { return shown().find(marker) != std::string::npos; })) << shown();
  }
  // Logged in, with one popup window "who" defined and not yet open.
  kest_popup_window* logged_in_with_who_window() {
    connect();
    log_in("Aldric");
    from_server(";swindow_create;who\nWho is here\n40 10\n\n;ewindow_create;");
    kest_popup_window* w = frame->windows().popups()->find_popup("who");
    EXPECT_NE(w, nullptr);
    return w;
  }
  wxMenu* windows_menu() const {
    wxMenuBar* bar = frame->GetMenuBar();
    return bar->GetMenu(size_t(bar->FindMenu("&Windows")));
  }
  // Everything the server receives up to and including `last`, without the
  // client's keep-alive lines.
  std::string received_through(const std::string& last) {
    std::string got;
    pump_until([&] {
      got += server.receive_available(5);
      for (size_t at; (at = got.find("bkping\n")) != std::string::npos;) got.erase(at, 7);
      return got.size() >= last.size() && got.compare(got.size() - last.size(), last.size(), last) == 0;
    }, 5000);
    return got;
  }
  void reconnect() {
    frame->process_command("connect", false);
    ASSERT_TRUE(server.accept_client());
    const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
    std::string got;
    pump_until([&] {
      got += server.receive_available(5);
      return got.size() >= ident.size();
    });
    ASSERT_EQ(got, ident);
  }
  // The player clicks into the main window: the window manager gives the
  // main frame the keyboard and the focus rule hands it to the input line,
  // where a typed probe lands.
  void keyboard_to_input_line() {
    click_at(frame->main_window());
    ASSERT_TRUE(pump_until([&] { return window_manager::focused_title() == frame->GetTitle(); }))
        << window_manager::focused_title();
    kest_line_edit* editor = frame->input()->editor;
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == editor; }));
    wxUIActionSimulator sim;
    sim.Char('z');
    ASSERT_TRUE(pump_until([&] { return editor->GetValue() == "z"; }));
    sim.Char(WXK_BACK);
    ASSERT_TRUE(pump_until([&] { return editor->GetValue().empty(); }));
  }
  std::vector<std::string> menu_labels() const {
    std::vector<std::string> out;
    for (wxMenuItem* item : windows_menu()->GetMenuItems())
      out.push_back(item->IsSeparator() ? "---" : item->GetItemLabel().ToStdString());
    return out;
  }
};

}  // namespace

TEST_F(windows_frame, PopupButtonSendsItsLinesUnechoedAndToggles) {
  connect();
  log_in("Aldric");
  from_server(";swindow_create;who\nWho is here\n40 10\nwho\nnoscroll;ewindow_create;");
  kest_popup_window* w = frame->windows().popups()->find_popup("who");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsShown());
  ASSERT_EQ(frame->windows().popups()->row().size(), 1u);
  kest_popup_button* b = frame->windows().popups()->row()[0];
  ASSERT_TRUE(pump_until([&] { return b->IsShownOnScreen(); }));
  EXPECT_EQ(menu_labels(), (std::vector<std::string>{"who", "---", "&Reset Window Positions"}));
  const std::string before = shown();
  click(b);
  EXPECT_EQ(received(), "bklwindow open who\nwho\n");
  EXPECT_TRUE(w->IsShown());
  EXPECT_TRUE(windows_menu()->FindItem(12445)->IsChecked());
  EXPECT_EQ(b->current_image(), button_image::pressed_hover);
  click(b);
  EXPECT_EQ(received(), "bklwindow close who\n");
  EXPECT_FALSE(w->IsShown());
  EXPECT_FALSE(windows_menu()->FindItem(12445)->IsChecked());
  EXPECT_EQ(shown(), before) << "nothing echoed";
  // The menu item does the same.
  wxCommandEvent item(wxEVT_MENU, 12445);
  frame->GetEventHandler()->ProcessEvent(item);
  EXPECT_EQ(received(), "bklwindow open who\nwho\n");
  EXPECT_TRUE(w->IsShown());
}

TEST_F(windows_frame, ControlDigitsCountThePopupWindowsOnlyWhileLoggedIn) {
  connect();
  from_server(";swindow_create;A\nA\n10 5\n\n;ewindow_create;;swindow_create;B\nB\n10 5\n\nmenuonly;ewindow_create;");
  frame->perform({frame_action::toggle_popup, 1});
  EXPECT_EQ(received(), "") << "not before login";
  log_in("Aldric");
  frame->perform({frame_action::toggle_popup, 2});
  EXPECT_EQ(received(), "bklwindow open B\n");
  frame->perform({frame_action::toggle_popup, 1});
  EXPECT_EQ(received(), "bklwindow open A\n");
  frame->perform({frame_action::toggle_popup, 3});
  EXPECT_EQ(received(), "");
}

TEST_F(windows_frame, DivertShowsTextInThePopupOnlyAndUnknownNamesApologise) {
  connect();
  log_in("Aldric");
  from_server(";swindow_create;inv\nInventory\n30 8\n\n;ewindow_create;");
  kest_ansi_display* popup = frame->windows().popups()->find_popup_display("inv");
  ASSERT_NE(popup, nullptr);
  from_server(";sdivert;inv;edivert;a sword\na lamp\n;tundivert;");
  EXPECT_NE(recorded_text(*popup).find("a sword\na lamp"), std::string::npos);
  EXPECT_EQ(shown().find("a sword"), std::string::npos);
  from_server(";sdivert;nothing;edivert;stray text\n;tundivert;");
  EXPECT_NE(shown().find("Sorry, no popup window by that name has been defined."), std::string::npos);
  EXPECT_NE(shown().find("stray text"), std::string::npos);
  // A disconnect takes the popup away while it is the target: text goes on
  // to the main window.
  server.send(";sappend;inv;eappend;appended\n");
  ASSERT_TRUE(pump_until([&] { return recorded_text(*popup).find("appended") != std::string::npos; }));
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return !frame->session().connected(); }));
  EXPECT_EQ(frame->windows().popups()->find_popup("inv"), nullptr);
  EXPECT_EQ(&frame->session().router().current(), static_cast<text_target*>(frame->main_window()));
  EXPECT_EQ(menu_labels(), std::vector<std::string>{"Not Connected"});
  EXPECT_TRUE(frame->windows().popups()->row().empty());
}

TEST_F(windows_frame, ChannelTextGoesToItsTabAndTheLayoutMakesRoom) {
  prefs.set_channel_window_enable(1);
  prefs.set_channel_window_dupe(0);
  connect();
  kest_channel_window* channels = frame->windows().channel_window();
  EXPECT_FALSE(channels->placeholder_tab()->IsShown()) << "hidden before login";
  log_in("Aldric");
  ASSERT_TRUE(pump_until([&] { return channels->placeholder_tab()->IsShownOnScreen(); }));
  EXPECT_GT(frame->main_window()->GetPosition().y, 0) << "the main window starts below the tabs";
  from_server(";schdiv;gossip;echdiv;Maren: the fog is lifting\n;tchudiv;");
  const channel_entry* gossip = channels->channels().find("gossip");
  ASSERT_NE(gossip, nullptr);
  EXPECT_NE(recorded_text(*channels->display(gossip->id)).find("the fog is lifting"), std::string::npos);
  EXPECT_EQ(shown().find("the fog is lifting"), std::string::npos) << "not duplicated";
  EXPECT_EQ(frame->channel_display(), channels->current_display());
  frame->process_command("//chanclear", false);
  EXPECT_TRUE(channels->channels().empty());
  EXPECT_TRUE(channels->placeholder_tab()->IsShown());
  // "C&lear Scrollback" clears the channels with the main window.
  from_server(";schdiv;trade;echdiv;kettle for sale\n;tchudiv;");
  ASSERT_FALSE(channels->channels().empty());
  wxCommandEvent clear(wxEVT_MENU, 12349);
  frame->GetEventHandler()->ProcessEvent(clear);
  EXPECT_TRUE(channels->channels().empty());
}

// The channel window never takes the keyboard, so the Edit menu opens the
// find bar there: it finds in the channel shown and draws the highlight.
TEST_F(windows_frame, EditMenuFindsInTheChannelWindow) {
  prefs.set_channel_window_enable(1);
  prefs.set_channel_window_dupe(0);
  connect();
  log_in("Aldric");
  kest_channel_window* channels = frame->windows().channel_window();
  ASSERT_TRUE(pump_until([&] { return channels->placeholder_tab()->IsShownOnScreen(); }));
  from_server(";schdiv;gossip;echdiv;Maren: the fog is lifting\n;tchudiv;");
  ASSERT_NE(channels->channels().find("gossip"), nullptr);
  // The tab shown (all channels together) holds the line too.
  kest_ansi_display* shown_channel = frame->channel_display();
  ASSERT_NE(shown_channel, nullptr);

  wxCommandEvent e(wxEVT_MENU, id_find_channel);
  frame->GetEventHandler()->ProcessEvent(e);
  ASSERT_TRUE(shown_channel->find_bar() && shown_channel->find_bar()->IsShown());
  EXPECT_FALSE(frame->main_window()->find_bar()) << "the main window's bar stays closed";
  shown_channel->find_bar()->field->SetValue("FOG");
  ASSERT_TRUE(shown_channel->find_bar()->current());
  const text_store& store = shown_channel->text->store;
  EXPECT_EQ(store.line_text(shown_channel->find_bar()->current()->line), "Maren: the fog is lifting");
  // The match's fill is drawn in the channel's own text panel.
  const rgb c = kest_textctrl::current_match_colour;
  auto highlighted = [&] {
    const wxImage image = shown_channel->text->back_buffer().ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetRed(x, y) == c.red() && image.GetGreen(x, y) == c.green() && image.GetBlue(x, y) == c.blue())
          return true;
    return false;
  };
  EXPECT_TRUE(pump_until(highlighted));
}

TEST_F(windows_frame, AChannelLeftOpenAtADisconnectDoesNotSwallowTheNextLoginPrompt) {
  prefs.set_channel_window_enable(1);
  prefs.set_channel_window_dupe(0);
  connect();
  log_in("Aldric");
  kest_channel_window* channels = frame->windows().channel_window();
  server.send(";schdiv;gossip;echdiv;Maren: the fog is lifting\n");
  ASSERT_TRUE(pump_until([&] {
    const channel_entry* gossip = channels->channels().find("gossip");
    return gossip && recorded_text(*channels->display(gossip->id)).find("fog") != std::string::npos;
  }));
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return !frame->session().connected(); }));
  frame->process_command("connect", true);
  ASSERT_TRUE(server.accept_client());
  const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
  std::string got;
  ASSERT_TRUE(pump_until([&] {
    got += server.receive_available(5);
    return got.size() >= ident.size();
  }));
  ASSERT_EQ(got, ident);
  server.send("By what name do you wish to be known?\n");
  EXPECT_TRUE(pump_until([&] { return shown().find("By what name") != std::string::npos; })) << shown();
  const channel_entry* gossip = channels->channels().find("gossip");
  ASSERT_NE(gossip, nullptr);
  EXPECT_EQ(recorded_text(*channels->display(gossip->id)).find("By what name"), std::string::npos);
  EXPECT_EQ(channels->channels().diversion(), -1);
}

TEST_F(windows_frame, PopupPlacesSurviveARestartThroughTheConfigurationFile) {
  const std::string dir = testing::TempDir() + "varnholm-popup-places";
  mkdir(dir.c_str(), 0700);
  std::remove((dir + "/varnholm.cfg").c_str());
  memory_key_value_store kv;
  auto resolve = [&](const std::string&) { return std::optional<std::string>(dir); };
  const std::string definition = ";swindow_create;who\nWho is here\n40 10\nwho\n;ewindow_create;";
  prefs.load(kv, resolve);
  connect();
  frame->use_loaded_preferences(dir);
  log_in("Aldric");
  from_server(definition);
  kest_popup_window* w = frame->windows().popups()->find_popup("who");
  ASSERT_NE(w, nullptr);
  w->SetSize(210, 160, 321, 234);
  ASSERT_TRUE(pump_until([&] { return w->GetPosition() == wxPoint(210, 160) && w->GetSize() == wxSize(321, 234); }));
  // The periodic save writes the places and the file.
  frame->periodic_save();
  std::ifstream in(dir + "/varnholm.cfg");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find("<name>who</name>"), std::string::npos) << file.str();
  ASSERT_TRUE(destroy_and_wait(frame));
  server.close_client();

  // A new run reads the file.
  prefs = preferences();
  prefs.load(kv, resolve);
  connect();
  log_in("Aldric");
  from_server(definition);
  kest_popup_window* again = frame->windows().popups()->find_popup("who");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetPosition(), wxPoint(210, 160));
  EXPECT_EQ(again->GetSize(), wxSize(321, 234));
}

TEST_F(windows_frame, BiggerFontReachesPopupsAndChannelsAndPopupsKeepTheirSize) {
  prefs.set_channel_window_enable(1);
  connect();
  log_in("Aldric");
  from_server(";swindow_create;who\nWho\n40 10\nwho\n;ewindow_create;;schdiv;gossip;echdiv;hello\n;tchudiv;");
  kest_popup_window* w = frame->windows().popups()->find_popup("who");
  ASSERT_NE(w, nullptr);
  const wxSize before = w->GetSize();
  const int size = frame->text_font().GetPointSize();
  frame->perform({frame_action::font_size, 1});
  EXPECT_EQ(w->display->text->font().GetPointSize(), size + 1);
  EXPECT_EQ(w->GetSize(), before);
  const channel_entry* gossip = frame->windows().channel_window()->channels().find("gossip");
  ASSERT_NE(gossip, nullptr);
  EXPECT_EQ(frame->windows().channel_window()->display(gossip->id)->text->font().GetPointSize(), size + 1);
}

// A window whose open command ends the session: the disconnect takes every
// popup and its button away while the button, the key or the menu item that
// opened it is still at work.
TEST_F(windows_frame, OpenCommandThatDisconnectsEndsTheSessionCleanly) {
  const std::string evil = ";swindow_create;evil\nEvil\n20 3\n//disconnect\n;ewindow_create;";
  struct way {
    const char* name;
    std::function<void()> open;
  };
  const way ways[] = {
      {"button", [&] { click(frame->windows().popups()->row()[0]); }},
      {"Control+1", [&] { frame->perform({frame_action::toggle_popup, 1}); }},
      {"menu item",
       [&] {
         wxCommandEvent item(wxEVT_MENU, 12445);
         frame->GetEventHandler()->ProcessEvent(item);
       }},
  };
  connect();
  for (const way& w : ways) {
    if (!frame->session().connected()) reconnect();
    log_in("Aldric");
    from_server(evil);
    ASSERT_NE(frame->windows().popups()->find_popup("evil"), nullptr) << w.name;
    w.open();
    ASSERT_TRUE(pump_until([&] { return !frame->session().connected(); })) << w.name;
    received_until_closed();
    EXPECT_TRUE(server.peer_closed()) << w.name;
    EXPECT_EQ(frame->windows().popups()->find_popup("evil"), nullptr) << w.name;
    EXPECT_TRUE(frame->windows().popups()->row().empty()) << w.name;
    EXPECT_EQ(menu_labels(), std::vector<std::string>{"Not Connected"}) << w.name;
    EXPECT_TRUE(window_system_caught_up());
  }
}

// Under a window manager, as players run the client: opening a popup leaves
// the keyboard on the input line whichever way it was opened, and keys typed
// inside a popup (after a click there, to select its text) reach the input
// line, or close the popup.
TEST_F(windows_frame, PopupsLeaveTheKeyboardWithTheInputLine) {
  window_manager wm;
  ASSERT_TRUE(wm.running());
  kest_popup_window* w = nullptr;
  ASSERT_NO_FATAL_FAILURE(w = logged_in_with_who_window());
  ASSERT_NE(w, nullptr);
  kest_popup_button* b = frame->windows().popups()->row()[0];
  wxUIActionSimulator sim;

  struct way {
    const char* name;
    std::function<void()> open;
  };
  const way ways[] = {
      {"button", [&] { click(b); }},
      {"Control+1", [&] { sim.Char('1', wxMOD_CONTROL); }},
      {"menu item",
       [&] {
         wxCommandEvent item(wxEVT_MENU, 12445);
         frame->GetEventHandler()->ProcessEvent(item);
       }},
  };
  for (const way& way : ways) {
    keyboard_to_input_line();
    way.open();
    ASSERT_TRUE(pump_until([&] { return w->IsShownOnScreen(); })) << way.name;
    sim.Text("look\r");
    EXPECT_EQ(received_through("look\n"), "bklwindow open who\nlook\n") << way.name;
    EXPECT_EQ(window_manager::focused_title(), frame->GetTitle()) << way.name;
    b->toggle_window();
    EXPECT_EQ(received_through("close who\n"), "bklwindow close who\n") << way.name;
  }

  struct inside {
    const char* name;
    std::function<void()> keys;
    std::string server_gets;
    bool stays_open;
  };
  const inside cases[] = {
      {"a typed line", [&] { sim.Text("look\r"); }, "look\n", true},
      {"Escape", [&] { sim.Char(WXK_ESCAPE); }, "bklwindow close who\n", false},
      {"Control+1", [&] { sim.Char('1', wxMOD_CONTROL); }, "bklwindow close who\n", false},
  };
  for (const inside& c : cases) {
    if (!w->IsShown()) {
      b->toggle_window();
      EXPECT_EQ(received_through("open who\n"), "bklwindow open who\n") << c.name;
    }
    ASSERT_TRUE(pump_until([&] { return w->IsShownOnScreen(); })) << c.name;
    click_at(w->display);
    ASSERT_TRUE(pump_until([&] { return window_manager::focused_title() == "Who is here"; }))
        << c.name << ": " << window_manager::focused_title();
    c.keys();
    EXPECT_EQ(received_through(c.server_gets), c.server_gets) << c.name;
    EXPECT_EQ(w->IsShown(), c.stays_open) << c.name;
  }
}

// The text windows from the keyboard, under a window manager: Control+Shift+N
// shows the channel window, Control+Tab and Control+Shift+Tab walk its
// tabs, Control+Shift+W closes the popup windows newest first, and after
// every one of these keys the next typed line still goes from the input
// line to the server.
TEST_F(windows_frame, TextWindowsFromTheKeyboardWhileTypingStaysInTheInputLine) {
  window_manager wm;
  ASSERT_TRUE(wm.running());
  prefs.set_channel_window_dupe(0);
  kest_popup_window* who = nullptr;
  ASSERT_NO_FATAL_FAILURE(who = logged_in_with_who_window());
  ASSERT_NE(who, nullptr);
  from_server(";swindow_create;inv\nInventory\n30 8\n\n;ewindow_create;");
  kest_popup_window* inv = frame->windows().popups()->find_popup("inv");
  ASSERT_NE(inv, nullptr);
  kest_channel_window* channels = frame->windows().channel_window();
  ASSERT_EQ(prefs.settings().channel_window_enable, 0);
  keyboard_to_input_line();
  wxUIActionSimulator sim;
  kest_line_edit* editor = frame->input()->editor;
  // Each key, then a typed line that must reach the server from the input
  // line, with the main frame still holding the keyboard.
  const auto typing_stays = [&](const std::string& after) {
    sim.Text("look\r");
    EXPECT_EQ(received_through("look\n"), "look\n") << after;
    EXPECT_EQ(window_manager::focused_title(), frame->GetTitle()) << after;
    EXPECT_EQ(wxWindow::FindFocus(), editor) << after;
  };

  sim.Char('n', wxMOD_CONTROL | wxMOD_SHIFT);
  ASSERT_TRUE(pump_until([&] { return channels->placeholder_tab()->IsShownOnScreen(); }));
  EXPECT_EQ(prefs.settings().channel_window_enable, 1);
  typing_stays("Control+Shift+N");
  from_server(";schdiv;gossip;echdiv;Maren: fog\n;tchudiv;;schdiv;trade;echdiv;kettle\n;tchudiv;");
  const int all = channels->channels().find("(all)")->id;
  const int gossip = channels->channels().find("gossip")->id;
  const int trade = channels->channels().find("trade")->id;
  ASSERT_EQ(channels->channels().selected(), all);
  struct tab_key {
    const char* name;
    int modifiers;
    int shown;
  };
  const tab_key tabs[] = {{"Control+Tab", wxMOD_CONTROL, gossip},
                          {"Control+Tab again", wxMOD_CONTROL, trade},
                          {"Control+Shift+Tab", wxMOD_CONTROL | wxMOD_SHIFT, gossip}};
  for (const tab_key& t : tabs) {
    sim.Char(WXK_TAB, t.modifiers);
    ASSERT_TRUE(pump_until([&] { return channels->channels().selected() == t.shown; })) << t.name;
    ASSERT_TRUE(pump_until([&] { return channels->display(t.shown)->IsShownOnScreen(); })) << t.name;
    typing_stays(t.name);
  }

  frame->perform({frame_action::toggle_popup, 2});  // "who", defined first
  frame->perform({frame_action::toggle_popup, 1});  // "inv"
  EXPECT_EQ(received_through("open inv\n"), "bklwindow open who\nbklwindow open inv\n");
  ASSERT_TRUE(pump_until([&] { return who->IsShownOnScreen() && inv->IsShownOnScreen(); }));
  sim.Char('w', wxMOD_CONTROL | wxMOD_SHIFT);
  EXPECT_EQ(received_through("close inv\n"), "bklwindow close inv\n");
  EXPECT_FALSE(inv->IsShown());
  EXPECT_TRUE(who->IsShown());
  typing_stays("Control+Shift+W");
  sim.Char('w', wxMOD_CONTROL | wxMOD_SHIFT);
  EXPECT_EQ(received_through("close who\n"), "bklwindow close who\n");
  EXPECT_FALSE(who->IsShown());
  typing_stays("Control+Shift+W again");
}

// Everything a click reaches, reached without the mouse: every menu title
// opens with its own letter; every hint, function-key and direction button
// has its item in the Buttons menu, which sends what a click sends; every
// popup window has its Windows item and opens by Control+digit and closes
// by key; Control+Tab comes to every channel tab; the channel window goes
// and comes back by key.
TEST_F(windows_frame, EveryButtonAndWindowIsReachableWithoutTheMouse) {
  prefs.set_channel_window_enable(1);
  prefs.set_channel_window_dupe(0);
  connect();
  log_in("Aldric");
  from_server(";swindow_create;A\nAlpha\n10 5\n\n;ewindow_create;;swindow_create;B\nBeta\n10 5\n\nmenuonly;ewindow_create;");
  from_server(";sbclear;;ebclear;;sb1;Read the sign\nread sign;eb1;;sb4;Climb\nup;eb4;;sbf3;Look;ebf3;;sdirs;on AB;edirs;");
  from_server(";schdiv;gossip;echdiv;fog\n;tchudiv;;schdiv;trade;echdiv;kettle\n;tchudiv;");
  wxMenuBar* bar = frame->GetMenuBar();

  std::set<std::string> letters;
  for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
    const wxString title = bar->GetMenuLabel(m);
    const int amp = title.Find('&');
    ASSERT_NE(amp, wxNOT_FOUND) << title;
    EXPECT_TRUE(letters.insert(title.Mid(size_t(amp) + 1, 1).Lower().utf8_string()).second)
        << "a second menu on the letter of " << title;
  }

  auto press_item = [&](int id) {
    ASSERT_NE(bar->FindItem(id), nullptr) << id;
    ASSERT_TRUE(bar->IsEnabled(id)) << id;
    wxCommandEvent e(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(e);
  };
  status_area& status = frame->status();
  int buttons = 0;
  for (int i = 0; i < hint_button_count; ++i) {
    const kest_command_button* b = status.hint_buttons()->buttons[size_t(i)];
    if (b->is_disabled()) continue;
    ++buttons;
    EXPECT_EQ(bar->FindItem(id_hint_button_first + i)->GetItemLabel().utf8_string(), b->label());
    press_item(id_hint_button_first + i);
    EXPECT_EQ(received(), b->command() + "\n") << b->label();
  }
  EXPECT_EQ(buttons, 2);
  for (int k = 0; k < fkey_count; ++k) {
    press_item(id_fkey_button_first + k);
    EXPECT_EQ(received(), fkey_command(k + 1) + "\n");
  }
  for (int d = 0; d < direction_button_count; ++d) {
    const kest_command_button* b = status.direction_buttons()->buttons[size_t(d)];
    if (b->is_disabled()) continue;
    press_item(id_direction_button_first + d);
    EXPECT_EQ(received(), b->command() + "\n") << b->label();
  }

  const std::vector<kest_popup_window*> popups = frame->windows().popups()->windows();
  ASSERT_EQ(popups.size(), 2u);
  for (size_t n = 0; n < popups.size(); ++n) {
    const std::string name = popups[n]->button()->name();
    EXPECT_NE(windows_menu()->FindItem(name), wxNOT_FOUND) << name;
    frame->perform({frame_action::toggle_popup, int(n + 1)});
    EXPECT_EQ(received(), "bklwindow open " + name + "\n");
    frame->perform({frame_action::close_popup, 0});
    EXPECT_EQ(received(), "bklwindow close " + name + "\n");
    EXPECT_FALSE(popups[n]->IsShown()) << name;
  }

  kest_channel_window* channels = frame->windows().channel_window();
  std::set<int> seen;
  for (size_t i = 0; i < channels->channels().channels().size(); ++i) {
    frame->perform({frame_action::channel_tab, +1});
    seen.insert(channels->channels().selected());
  }
  EXPECT_EQ(seen.size(), 3u) << "(all), gossip and trade";
  frame->perform({frame_action::channel_window, 0});
  EXPECT_EQ(prefs.settings().channel_window_enable, 0);
  frame->perform({frame_action::channel_window, 0});
  EXPECT_EQ(prefs.settings().channel_window_enable, 1);
}

// Control+F in a popup window opens that window's own find bar; what is
// typed there searches the popup's text and stays out of the input line;
// Escape closes the bar, not the window.
TEST_F(windows_frame, ControlFInAPopupFindsInItsOwnText) {
  window_manager wm;
  ASSERT_TRUE(wm.running());
  kest_popup_window* w = nullptr;
  ASSERT_NO_FATAL_FAILURE(w = logged_in_with_who_window());
  ASSERT_NE(w, nullptr);
  kest_popup_button* b = frame->windows().popups()->row()[0];
  b->toggle_window();
  EXPECT_EQ(received_through("open who\n"), "bklwindow open who\n");
  ASSERT_TRUE(pump_until([&] { return w->IsShownOnScreen(); }));
  w->display->display_text("Aldric the bold\nBrenna\n");
  w->display->refresh_display();
  click_at(w->display);
  ASSERT_TRUE(pump_until([&] { return window_manager::focused_title() == "Who is here"; }))
      << window_manager::focused_title();
  wxUIActionSimulator sim;
  sim.Char('f', wxMOD_CONTROL);
  ASSERT_TRUE(pump_until([&] { return w->display->find_bar() && w->display->find_bar()->IsShown(); }));
  ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == w->display->find_bar()->field; }));
  sim.Text("aldric");
  ASSERT_TRUE(pump_until([&] { return w->display->find_bar()->current().has_value(); }));
  EXPECT_EQ(w->display->text->store.line_text(w->display->find_bar()->current()->line), "Aldric the bold");
  EXPECT_EQ(frame->input()->editor->GetValue(), "");
  EXPECT_FALSE(frame->main_window()->find_bar()) << "the main window's bar stays closed";
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(pump_until([&] { return !w->display->find_bar()->IsShown(); }));
  EXPECT_TRUE(w->IsShown());
}

// Under a window manager a window without a stored place opens at the
// screen's corner: the position is the program's, not the manager's choice.
TEST_F(windows_frame, PopupWithoutAStoredPlaceOpensAtTheCorner) {
  window_manager wm;
  ASSERT_TRUE(wm.running());
  kest_popup_window* w = nullptr;
  ASSERT_NO_FATAL_FAILURE(w = logged_in_with_who_window());
  ASSERT_NE(w, nullptr);
  frame->windows().popups()->toggle_nth(1);
  // Mapped by the manager: it has placed it.
  std::optional<std::pair<int, int>> at;
  ASSERT_TRUE(pump_until([&] { return (at = window_manager::placed_at("Who is here")).has_value(); }));
  EXPECT_EQ(*at, std::make_pair(0, 0)) << at->first << "," << at->second;
}

// The desktop around the frame, read from the root window: no panel may
// draw there, whether before it is mapped (start-up, a panel shown a moment
// ago) or while it moves to another parent (layout changes).
TEST_F(windows_frame, NothingIsDrawnOnTheDesktopAroundTheFrame) {
  const wxPoint at(300, 280);
  const wxSize screen = wxGetDisplaySize();
  // The strips above and left of the frame.
  const wxRect strips[] = {{0, 0, screen.x, at.y - 4}, {0, 0, at.x - 4, screen.y}};
  auto desktop = [&] {
    std::vector<uint32_t> pixels;
    for (const wxRect& r : strips) {
      const std::vector<uint32_t> part = root_pixels(r.x, r.y, r.width, r.height);
      pixels.insert(pixels.end(), part.begin(), part.end());
    }
    return pixels;
  };
  // Pixels that differ, outside the client's own windows (the floating map
  // is one).
  auto changed = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<wxRect> own;
    for (wxWindow* w : wxTopLevelWindows)
      if (w->IsShown()) own.push_back(w->GetScreenRect());
    int n = 0;
    size_t i = 0;
    for (const wxRect& r : strips)
      for (int y = r.y; y < r.GetBottom() + 1; ++y)
        for (int x = r.x; x < r.GetRight() + 1; ++x, ++i) {
          if (i >= a.size() || i >= b.size() || a[i] == b[i]) continue;
          n += std::none_of(own.begin(), own.end(), [&](const wxRect& o) { return o.Contains(x, y); });
        }
    return n;
  };
  const std::vector<uint32_t> before = desktop();
  ASSERT_FALSE(before.empty());
  setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  frame = new kest_mw(prefs, "Varnholm", at, wxSize(900, 700));
  frame->Show();
  ASSERT_TRUE(pump_until([&] { return frame->session().started() && frame->main_window()->IsShownOnScreen(); }));
  ASSERT_TRUE(server.accept_client());
  log_in("Aldric");
  EXPECT_EQ(changed(before, desktop()), 0) << "at start-up";
  struct step {
    const char* name;
    std::function<void()> change;
    std::function<bool()> done;
  };
  kest_channel_window* channels = frame->windows().channel_window();
  const step steps[] = {
      {"tabbed channel window on", [&] { prefs.set_channel_window_enable(1); },
       [&] { return channels->placeholder_tab()->IsShownOnScreen(); }},
      {"bigger font", [&] { frame->perform({frame_action::font_size, 1}); }, [] { return true; }},
      {"embedded layout", [&] { prefs.set_current_layout(0); }, [] { return true; }},
      {"left top layout", [&] { prefs.set_current_layout(1); }, [] { return true; }},
      {"horizontal group bars", [&] { prefs.set_group_status_display(2); }, [] { return true; }},
      {"map floating", [&] { prefs.set_automap_docked(0); }, [] { return true; }},
      {"map docked", [&] { prefs.set_automap_docked(1); }, [] { return true; }},
  };
  for (const step& s : steps) {
    s.change();
    ASSERT_TRUE(pump_until(s.done)) << s.name;
    // Every show, hide and paint asked for so far has reached the server.
    ASSERT_TRUE(window_system_caught_up()) << s.name;
    from_server("after " + std::string(s.name) + "\n");
    EXPECT_EQ(changed(before, desktop()), 0) << s.name;
  }
}

namespace {

wxRect work_area_of(wxWindow* w) { return wxDisplay(unsigned(std::max(wxDisplay::GetFromWindow(w), 0))).GetClientArea(); }

// Pixels of an image that differ from its top-left pixel (the background).
int drawn_pixels(const wxImage& image) {
  int n = 0;
  const unsigned char* p = image.GetData();
  for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
    n += p[3 * i] != p[0] || p[3 * i + 1] != p[1] || p[3 * i + 2] != p[2];
  return n;
}

}  // namespace

TEST_F(windows_frame, PopupsStayWithinTheScreenAndKeepNoFrameWhileHidden) {
  connect();
  log_in("Aldric");
  const wxRect work = work_area_of(frame);
  const char* sizes[] = {"300 300", "99999 99999", "99999999 99999999", "40 10"};
  for (const char* size : sizes) {
    const std::string name = std::string("w") + size;
    from_server(";swindow_create;" + name + "\nW\n" + size + "\nlook\n;ewindow_create;;sdivert;" + name +
                ";edivert;a line for the popup\n;tundivert;");
    kest_popup_window* w = frame->windows().popups()->find_popup(name);
    ASSERT_NE(w, nullptr) << size;
    EXPECT_LE(w->GetClientSize().x, work.width) << size;
    EXPECT_LE(w->GetClientSize().y, work.height) << size;
    ASSERT_NE(recorded_text(*w->display).find("a line for the popup"), std::string::npos);
    // The text asks for a frame; a hidden popup draws none and keeps none.
    w->display->text->redraw_now();
    w->display->redraw_now();
    EXPECT_FALSE(w->display->text->holds_frame()) << size;
    EXPECT_FALSE(w->display->holds_frame()) << size;
  }
  // Shown, the small one makes its frame and draws its text on the screen;
  // hidden again, it lets the frame go.
  kest_popup_window* w = frame->windows().popups()->find_popup("w40 10");
  w->button()->toggle_window();
  ASSERT_TRUE(pump_until([&] { return w->display->text->holds_frame(); }));
  ASSERT_TRUE(pump_until([&] { return drawn_pixels(on_screen(w->display->text)) > 20; }));
  EXPECT_GT(drawn_pixels(w->display->text->back_buffer().ConvertToImage()), 20);
  w->button()->toggle_window();
  EXPECT_FALSE(w->IsShown());
  EXPECT_FALSE(w->display->text->holds_frame());
}

TEST_F(windows_frame, StoredPopupRecordsGetTheLimitsOfNewOnes) {
  struct row {
    int32_t x, y, width, height;
  };
  const row rows[] = {{0, 0, INT32_MAX, 300}, {20, 20, 40000, 30000}, {INT32_MAX, INT32_MIN, 200, 150}};
  connect();
  log_in("Aldric");
  const wxRect work = work_area_of(frame);
  int n = 0;
  for (const row& r : rows) {
    const std::string name = "who" + std::to_string(++n);
    prefs.store_popup_geometry(popup_record{name, r.x, r.y, r.width, r.height});
    from_server(";swindow_create;" + name + "\nWho\n40 10\nlook\n;ewindow_create;");
    kest_popup_window* w = frame->windows().popups()->find_popup(name);
    ASSERT_NE(w, nullptr);
    const wxRect at = w->GetRect();
    EXPECT_LE(at.width, work.width) << name;
    EXPECT_LE(at.height, work.height) << name;
    EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(at)) << name << " at " << at.x << "," << at.y;
    w->display->text->redraw_now();
    EXPECT_FALSE(w->display->text->holds_frame());
  }
}

// The palette and the scrollback limit reach every display the frame has,
// and those made after the change: a channel's, its placeholder and a popup
// window's.
TEST_F(windows_frame, DisplayOptionsReachDisplaysMadeBeforeAndAfter) {
  connect();
  log_in("Aldric");
  from_server(";swindow_create;inv\nInventory\n30 8\n\n;ewindow_create;;schdiv;gossip;echdiv;hello\n;tchudiv;");
  prefs.set_font_colors_setting(int32_t(palette_id::zmud));
  prefs.set_scrollback_lines(40);
  from_server(";swindow_create;who\nWho\n30 8\n\n;ewindow_create;;schdiv;trade;echdiv;wares\n;tchudiv;");
  const channel_entry* gossip = frame->windows().channel_window()->channels().find("gossip");
  const channel_entry* trade = frame->windows().channel_window()->channels().find("trade");
  ASSERT_TRUE(gossip && trade);
  const struct {
    const char* name;
    kest_ansi_display* display;
  } displays[] = {
      {"main", frame->main_window()},
      {"popup before", frame->windows().popups()->find_popup_display("inv")},
      {"popup after", frame->windows().popups()->find_popup_display("who")},
      {"channel before", frame->windows().channel_window()->display(gossip->id)},
      {"channel after", frame->windows().channel_window()->display(trade->id)},
      {"channel placeholder", frame->windows().channel_window()->placeholder_display()},
  };
  for (const auto& d : displays) {
    SCOPED_TRACE(d.name);
    ASSERT_NE(d.display, nullptr);
    EXPECT_EQ(d.display->core.current_palette(), palette_id::zmud);
    EXPECT_EQ(d.display->text->store.line_limit(), 40);
  }
}

TEST_F(windows_frame, ScrollbackLimitFromThePreferencesReachesEveryDisplayAndKeepsAHeldView) {
  connect();
  log_in("Aldric");
  from_server(";swindow_create;inv\nInventory\n30 8\n\n;ewindow_create;");
  prefs.set_scrollback_lines(40);
  from_server(";swindow_create;who\nWho\n30 8\n\n;ewindow_create;");
  kest_ansi_display* main = frame->main_window();
  for (kest_ansi_display* d : {main, frame->windows().popups()->find_popup_display("inv"),
                               frame->windows().popups()->find_popup_display("who")}) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->text->store.line_limit(), 40);
  }
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "early " + std::to_string(i) + "\n";
  from_server(lines);
  main->hold();
  main->scroll_by(-5);
  ASSERT_FALSE(main->is_following());
  text_store& store = main->text->store;
  const std::string held = store.line_text(store.view_line);
  const int64_t dropped = store.dropped_lines();
  lines.clear();
  for (int i = 0; i < 40; ++i) lines += "late " + std::to_string(i) + "\n";
  from_server(lines);
  ASSERT_GT(store.dropped_lines(), dropped);
  EXPECT_LE(store.last_line() + 1, 60);
  EXPECT_EQ(store.line_text(store.view_line), held);
  // The scroll place moved with the lines, so a scroll goes on from where
  // the view stands.
  EXPECT_EQ(main->scroll.scroll_position(), store.view_line);
}

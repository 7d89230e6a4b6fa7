// Reconnecting after a drop nobody asked for, against a real TCP server on
// 127.0.0.1 that closes the connection; the countdown runs on the test's
// own clock, so nothing waits for real seconds.
#include <wx/menu.h>

#include <functional>
#include <memory>

#include "app/menu_ids.h"
#include "gui/frame_fixture.h"
#include "input/kest_input_window.h"
#include "panels/kest_status_bar.h"

namespace {

using clock_type = reconnect_area::clock;

class reconnect_test : public frame_test {
 protected:
  // Connected and logged in, the countdown on the test's clock.
  void start() {
    connect();
    log_in("Aldric");
    frame->reconnect().set_clock([this] { return now; });
  }
  // The client's next connection, up to its identification line (which
  // goes out on a tick of the frame).
  void take_client() {
    ASSERT_TRUE(server.accept_client());
    const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
    std::string got;
    pump_until([&] {
      got += server.receive_available(5);
      return got.size() >= ident.size();
    }, 5000);
    ASSERT_EQ(got, ident);
  }
  void advance(int seconds) { now += std::chrono::seconds(seconds); }
  bool shows(const std::string& text) const { return shown().find(text) != std::string::npos; }
  std::string bar_text() const { return frame->status().status_bar()->notice(); }
  bool stop_item_enabled() const { return frame->GetMenuBar()->IsEnabled(id_stop_reconnecting); }
  void escape() {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_ESCAPE;
    frame->input()->editor->take_key(key);
  }
  // Every disconnect prints this once.
  size_t drops() const {
    size_t n = 0;
    const std::string text = shown();
    for (size_t at = text.find("To open another session"); at != std::string::npos;
         at = text.find("To open another session", at + 1))
      ++n;
    return n;
  }

  clock_type::time_point now = clock_type::now();
};

}  // namespace

// While every attempt fails, each countdown waits twice the one before, up
// to a minute, shown in the window, the status bar and the menu.
TEST_F(reconnect_test, CountdownDoublesUpToAMinuteWhileAttemptsFail) {
  start();
  // The server is gone for good: every attempt is refused.
  const int dead = server.port();
  EXPECT_FALSE(stop_item_enabled());
  server.close_client();
  server.close_listener();
  ASSERT_TRUE(pump_until([&] { return frame->reconnect().counting(); }));
  EXPECT_TRUE(shows("Reconnecting in 2 seconds (Escape or File, Stop Reconnecting, stops it).")) << shown();
  int attempts = 0;
  for (int expected : {2, 4, 8, 16, 32, 60, 60}) {
    SCOPED_TRACE(expected);
    ASSERT_TRUE(pump_until([&] { return frame->reconnect().counting(); }));
    EXPECT_EQ(frame->reconnect().backoff().delay_s(), expected);
    EXPECT_EQ(frame->reconnect().seconds_left(), expected);
    ASSERT_TRUE(pump_until([&] { return bar_text() == "Reconnecting in " + std::to_string(expected) + " seconds"; }))
        << bar_text();
    EXPECT_TRUE(frame->status().status_bar()->IsShown()) << "the countdown shows without a login";
    EXPECT_TRUE(stop_item_enabled());
    advance(expected - 1);
    ASSERT_TRUE(pump_until([&] { return bar_text() == "Reconnecting in 1 second"; })) << bar_text();
    EXPECT_EQ(frame->reconnect().backoff().attempts(), attempts) << "not before the countdown ran out";
    advance(1);
    ++attempts;
    ASSERT_TRUE(pump_until([&] { return frame->reconnect().backoff().attempts() == attempts; }));
    EXPECT_TRUE(shows("Reconnect attempt " + std::to_string(attempts) + " to 127.0.0.1 port " +
                      std::to_string(dead) + "."));
  }
  ASSERT_TRUE(pump_until([&] { return frame->reconnect().counting(); }));
  frame->on_menu(id_stop_reconnecting);
  EXPECT_FALSE(frame->reconnect().counting());
  EXPECT_FALSE(stop_item_enabled());
  EXPECT_EQ(bar_text(), "");
  EXPECT_FALSE(frame->status().status_bar()->IsShown());
  EXPECT_TRUE(shows("Reconnecting stopped."));
  // Stopped means stopped: time passing starts nothing.
  const int made = frame->reconnect().backoff().attempts();
  advance(120);
  frame->main_tick();
  EXPECT_FALSE(frame->session().connecting());
  EXPECT_EQ(frame->reconnect().backoff().attempts(), made);
}

// A connection that comes back is announced; only a login proves it, so a
// drop before one waits longer, and a drop after one starts from 2 again.
TEST_F(reconnect_test, ReconnectsAndOnlyALoginResetsTheBackoff) {
  start();
  const std::string back = "Reconnected to 127.0.0.1 port " + std::to_string(server.port()) + ".";
  struct step {
    int delay;
    bool log_in;
  };
  size_t reconnects = 0;
  for (const step s : {step{2, false}, step{4, false}, step{8, true}, step{2, false}}) {
    SCOPED_TRACE(s.delay);
    server.close_client();
    ASSERT_TRUE(pump_until([&] { return frame->reconnect().counting(); }));
    EXPECT_EQ(frame->reconnect().backoff().delay_s(), s.delay);
    advance(s.delay);
    ASSERT_TRUE(pump_until([&] { return !frame->reconnect().counting(); }));
    take_client();
    ++reconnects;
    ASSERT_TRUE(pump_until([&] {
      size_t n = 0;
      const std::string text = shown();
      for (size_t at = text.find(back); at != std::string::npos; at = text.find(back, at + 1)) ++n;
      return n == reconnects;
    })) << shown();
    EXPECT_FALSE(frame->reconnect().counting());
    if (s.log_in) log_in("Aldric");
  }
}

// A connection the player ends, in any of the ways there are, stays ended.
TEST_F(reconnect_test, NoReconnectWhenThePlayerEndedIt) {
  start();
  struct way {
    const char* name;
    std::function<void()> leave;
  };
  const way ways[] = {
      {"//disconnect", [&] { frame->process_command("//disconnect", true); }},
      {"Disconnect in the Disconnect Warning",
       [&] {
         frame->request_disconnect_confirmed();
         wxCommandEvent drop(wxEVT_BUTTON, wxID_NO);
         frame->disconnect_dialog()->FindWindow(wxID_NO)->GetEventHandler()->ProcessEvent(drop);
       }},
      {"Logoff in the Disconnect Warning, the server closes",
       [&] {
         frame->request_disconnect_confirmed();
         wxCommandEvent logoff(wxEVT_BUTTON, wxID_OK);
         frame->disconnect_dialog()->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(logoff);
         EXPECT_EQ(received(), "\nrecall\nquit\nrecall\nquit\n");
         server.close_client();
       }},
      {"Logoff in the Logoff Warning, the server closes",
       [&] {
         frame->request_exit_confirmed();
         frame->cancel_exit();
         wxCommandEvent logoff(wxEVT_BUTTON, wxID_OK);
         frame->quit_dialog()->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(logoff);
         EXPECT_EQ(received(), "quit -check\n\nrecall\nquit -f\nrecall\nquit -f\n");
         server.close_client();
       }},
      {"the game's quit, typed", [&] {
         frame->process_command("quit", true);
         EXPECT_EQ(received(), "quit\n");
         server.close_client();
       }},
  };
  bool first = true;
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    if (!first) {
      frame->process_command("connect", false);
      take_client();
      log_in("Aldric");
    }
    first = false;
    const size_t before = drops();
    w.leave();
    ASSERT_TRUE(pump_until([&] { return drops() == before + 1; })) << "the disconnect was handled";
    frame->main_tick();
    EXPECT_FALSE(frame->reconnect().counting());
    EXPECT_FALSE(shows("Reconnecting in"));
  }
}

TEST_F(reconnect_test, SwitchedOffThereIsNoCountdown) {
  start();
  prefs.set_reconnect(0);
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(id_reconnect));
  const size_t before = drops();
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return drops() == before + 1; }));
  frame->main_tick();
  EXPECT_FALSE(frame->reconnect().counting());
  EXPECT_FALSE(shows("Reconnecting in"));
}

// Escape stops the countdown first and does nothing else; after that it
// keeps its meaning (the line is erased).
TEST_F(reconnect_test, EscapeStopsTheCountdownFirst) {
  start();
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return frame->reconnect().counting(); }));
  frame->input()->editor->SetValue("north");
  escape();
  EXPECT_FALSE(frame->reconnect().counting());
  EXPECT_EQ(frame->input()->editor->GetValue(), "north") << "the first Escape only stopped the countdown";
  EXPECT_TRUE(shows("Reconnecting stopped."));
  escape();
  EXPECT_EQ(frame->input()->editor->GetValue(), "");
}

// A connection the player opened on a port of their choice comes back on
// that port, not on the server's own.
TEST_F(reconnect_test, ReconnectsToThePortThePlayerChose) {
  open_frame(refused_port());
  ASSERT_TRUE(pump_until([&] { return shows("Unable to connect"); }));
  frame->reconnect().set_clock([this] { return now; });
  frame->process_command("connect " + std::to_string(server.port()), false);
  take_client();
  log_in("Aldric");
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return frame->reconnect().counting(); }));
  advance(2);
  ASSERT_TRUE(pump_until([&] { return !frame->reconnect().counting(); }));
  take_client();
  EXPECT_TRUE(pump_until([&] { return shows("Reconnected to 127.0.0.1 port " + std::to_string(server.port())); }));
}

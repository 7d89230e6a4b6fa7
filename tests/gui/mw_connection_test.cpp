// The main frame against a real TCP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>
#include <thread>
#include <wx/uiaction.h>

#include "app/kest_mw.h"
#include "app/menu_ids.h"
#include "input/kest_input_window.h"
#include "display/kest_ansi_display.h"
#include "gui/gui_support.h"
#include "net/socket_layer.h"
#include "support/holding_transport.h"
#include "support/loopback.h"
#include "gui/frame_fixture.h"


// The uuid is expected to be 32 characters long. After the identification line nothing more
// reaches the server, and the display already shows "Connecting...".
TEST_F(frame_test, FirstTickConnectsAndSendsTheIdentificationLine) {
  connect();  // which checks the identification line came first
  EXPECT_EQ(frame->session().uuid().size(), 32u);
  EXPECT_EQ(received(), "") << "nothing else is sent at connect time";
  EXPECT_NE(shown().find("Connecting..."), std::string::npos);
}

TEST_F(frame_test, TextAndSplitTagsReachTheirPlaces) {
  connect();
  // The login tag is split across two sends: ";slo" ends this one and "gin;" starts the next, so
  // the router must carry a partial tag over. A doubled ";;" is shown as a single ";", so
  // "Welcome;; traveller" appears as "Welcome; traveller" once the colour codes are dropped.
  server.send("\x1b[1;32mWelcome;; traveller\x1b[0m\n;slo");
  ASSERT_TRUE(pump_until([&] { return shown().find("Welcome; traveller") != std::string::npos; }));
  // Only part of the tag has arrived, so the frame is not yet logged in.
  EXPECT_FALSE(frame->is_logged_in());
  server.send("gin;Aldric\nsecond line;elogin;After\n");
  ASSERT_TRUE(pump_until([&] { return shown().find("After") != std::string::npos; }));
  // The first line inside the login tag pair, "Aldric", names the player in the title. The tag
  // words themselves never reach the display.
  EXPECT_TRUE(frame->is_logged_in());
  EXPECT_EQ(frame->GetTitle(), "Varnholm - Player Aldric");
  EXPECT_EQ(shown().find("login"), std::string::npos) << "tags are never shown";
}

TEST_F(frame_test, PingOnlyAfterLogin) {
  connect();
  // Before login a ping is neither sent nor queued: the link's send count stays 0 and the server
  // hears nothing.
  frame->session().send_ping();
  EXPECT_EQ(frame->session().link().send_count(), 0);
  EXPECT_EQ(received(), "");

  log_in("Aldric");
  frame->session().send_ping();
  // After login the ping is written straight to the socket, so nothing waits in the link's queue.
  EXPECT_EQ(frame->session().link().send_count(), 0) << "on the wire at once";
  EXPECT_EQ(server.receive(7), "bkping\n");
  // The latency stays -1 until the reply arrives.
  EXPECT_EQ(frame->session().last_ping_ms(), -1);
  // The reply comes wrapped in event tags, and handling it sets a latency of zero or more.
  server.send(";sevent;bkpong;eevent;");
  ASSERT_TRUE(pump_until([&] { return frame->session().last_ping_ms() >= 0; }));
}

TEST_F(frame_test, PasswordModeFollowsTheServerUntilLogin) {
  connect();
  // The prompt is followed by a three-byte sequence that hides the input line. The other sequence,
  // sent next, shows it again.
  server.send("Password: \xff\xfe\x01");
  ASSERT_TRUE(pump_until([&] { return frame->input()->hidden(); }));
  server.send("\xff\xfd\x01");
  ASSERT_TRUE(pump_until([&] { return !frame->input()->hidden(); }));
  log_in("Aldric");
  // After login the same sequence must be ignored. server_caught_up waits until these bytes have
  // been handled, so the check below is not made too early.
  server.send("\xff\xfe\x01");
  server_caught_up();
  EXPECT_FALSE(frame->input()->hidden()) << "after login the server cannot hide typing";
}

TEST_F(frame_test, ServerCloseDropsTheConnection) {
  connect();
  log_in("Aldric");
  // When the server closes the client's end, the socket resets to -1, login state is cleared and
  // the title loses its player suffix.
  server.close_client();
  ASSERT_TRUE(pump_until([&] { return frame->session().server_socket() == -1; }));
  EXPECT_FALSE(frame->is_logged_in());
  EXPECT_EQ(frame->GetTitle(), "Varnholm");
  const std::string text = shown();
  EXPECT_NE(text.find("\n\nConnection closed by foreign host.\n\nTo open another session, type 'connect'.\n"
                      "To exit this program, type 'exit' or 'quit'.\n\n"),
            std::string::npos)
      << text;
}

TEST_F(frame_test, RefusedConnectionIsReported) {
  // The frame is aimed at a port that refuses connections. The report names the host, the port and
  // the reason.
  const int port = refused_port();
  open_frame(port);
  ASSERT_TRUE(pump_until([&] { return shown().find("Unable to connect to server.") != std::string::npos; }));
  EXPECT_EQ(frame->session().server_socket(), -1);
  EXPECT_FALSE(frame->session().connecting());
  // Which server, and why.
  const std::string said =
      "\n\nUnable to connect to server. 127.0.0.1 port " + std::to_string(port) + ": the connection was refused.\n\n";
  EXPECT_NE(shown().find(said), std::string::npos) << shown();
}

TEST_F(frame_test, WaitingBytesAreDrainedWithinTheTickInOrder) {
  connect();
  std::string sent;
  // i runs up to 1199, so 1000 + i always has four digits. Each line is "line NNNN\n", 10 bytes,
  // and 1200 lines × 10 = 12000 bytes.
  for (int i = 0; i < 1200; ++i) sent += "line " + std::to_string(1000 + i) + "\n";  // 12000 bytes
  ASSERT_EQ(sent.size(), 12000u);
  server.send(sent);
  ASSERT_TRUE(pump_until([&] { return shown().find("line 2199\n") != std::string::npos; }));
  const std::string text = shown();
  // The whole sent text is found as one substring, which proves that every line arrived in order.
  EXPECT_NE(text.find(sent), std::string::npos) << "nothing lost or reordered";
}

// A transport can take in more than it hands out (as one that decrypts
// does); the socket then has nothing more to announce, and the window still
// reads all of it.
TEST_F(frame_test, TextHeldByTheTransportArrivesWithoutMoreOnTheSocket) {
  // The frame is built by hand instead of with open_frame, so a transport can be installed before
  // Show starts the first tick and the connection.
  setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  frame = new kest_mw(prefs, "Varnholm", wxPoint(0, 0), wxSize(984, 728));
  frame->session().link().use_transport(std::make_unique<holding_transport>(4));
  frame->Show();
  ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
  ASSERT_TRUE(server.accept_client());
  // The identification line carries the session uuid and must come first on the wire.
  const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
  ASSERT_EQ(server.receive(ident.size()), ident);
  ASSERT_TRUE(pump_until([&] { return frame->session().connected(); }));

  // One tick takes everything the socket has into the transport and gets a
  // few bytes of it; no tick follows.
  frame->pause_ticks();
  const std::string text = "Held back by the transport, shown all the same";
  server.send(text + "\n");
  // This waits up to 5 s for the bytes to reach the client socket, so the single manual poll below
  // is sure to find them.
  pollfd p{frame->session().server_socket(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  // One poll moves everything on the socket into the transport. The transport hands out only part
  // of it and keeps the rest.
  frame->poll_server();
  ASSERT_GT(frame->session().link().held_by_transport(), 0);
  ASSERT_EQ(::poll(&p, 1, 0), 0) << "the socket is empty";

  // Ticks are paused and the socket is empty, so the frame has to keep draining the transport on
  // its own for the rest of the text to appear.
  ASSERT_TRUE(pump_until([&] { return shown().find(text) != std::string::npos; })) << shown();
  EXPECT_EQ(frame->session().link().held_by_transport(), 0);
}

TEST_F(frame_test, ExitRequestTakesEffectOnTheFourthTick) {
  open_frame(refused_port());
  ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
  // The weak reference becomes null once wx destroys the frame, which lets the test watch for the
  // deletion without touching a freed pointer.
  wxWeakRef<kest_mw> ref(frame);
  frame->request_exit();
  // Three ticks after the request the frame must still be alive. Only the fourth one starts its
  // deletion.
  frame->poll_server();
  frame->poll_server();
  frame->poll_server();
  EXPECT_FALSE(ref->IsBeingDeleted());
  frame->poll_server();
  ASSERT_TRUE(pump_until([&] { return !ref; }));
  // Destroying the frame also clears the global main_frame pointer.
  EXPECT_EQ(main_frame, nullptr);
}

TEST_F(frame_test, VetoableCloseBecomesAnExitRequestAndForcedCloseEndsAtOnce) {
  open_frame(refused_port());
  ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
  wxWeakRef<kest_mw> ref(frame);
  // A vetoable close is refused and becomes an exit request with a countdown of 5. cancel_exit
  // stops that countdown, and the forced close then destroys the frame at once.
  EXPECT_FALSE(frame->Close(false));
  EXPECT_EQ(frame->quit_countdown(), 5);
  frame->cancel_exit();
  EXPECT_TRUE(frame->Close(true));
  ASSERT_TRUE(pump_until([&] { return !ref; }));
}

namespace {
// The test collects the URLs here instead of launching a browser.
std::vector<std::string> opened_urls;
void record_url(const std::string& url) { opened_urls.push_back(url); }
}  // namespace

TEST_F(frame_test, ClickedLinkIsOpenedOnTheNextTick) {
  // For the rest of the test the browser launcher is replaced by record_url.
  scoped_value<void (*)(const std::string&)> launcher(browser_launcher, record_url);
  opened_urls.clear();
  connect();
  server.send("Read the news at www.varnholm.example/news. Or not.\n\n");
  ASSERT_TRUE(pump_until([&] { return shown().find("Or not.") != std::string::npos; }));
  kest_textctrl* text = frame->main_window()->text;
  const text_store& store = text->store;
  int line = -1;
  for (int n = 0; n <= store.last_line(); ++n)
    if (store.line_text(n).find("www.") != std::string::npos) line = n;
  ASSERT_GE(line, 0);
  const int column = int(store.line_text(line).find("www.")) + 6;
  const int lh = store.line_height();
  // view_line is drawn at the bottom of the control, and each line before it sits lh pixels
  // higher; adding lh / 2 aims at the middle of the row. For example, with height 600, lh 16 and a
  // line two above the view: 600 - 16 - 1 - 32 + 8 = 559.
  const int y = text->GetSize().y - lh - 1 - (store.view_line - line) * lh + lh / 2;
  // This allows 1 pixel of margin, then column × the width of 'w', then 2 pixels into the
  // character, so every column is taken to be as wide as 'w'.
  const int x = 1 + column * store.char_width('w') + 2;
  wxUIActionSimulator sim;
  ASSERT_TRUE(move_pointer(sim, text->ClientToScreen(wxPoint(x, y))));
  ASSERT_TRUE(click_pointer(sim));
  ASSERT_TRUE(pump_until([] { return !opened_urls.empty(); }));
  EXPECT_EQ(opened_urls, std::vector<std::string>{"http://www.varnholm.example/news"});
  EXPECT_EQ(text->selection_text(), "www.varnholm.example/news") << "the full stop after the link is not part of it";
}

TEST_F(frame_test, ColourFlashEventFlashesTheBackground) {
  connect();
  // The event's arguments make the background leave black. A countdown then brings it back, and
  // steps_left reaching 0 marks its end.
  server.send(";sevent;colorflash ff0000 000000 10;eevent;");
  kest_textctrl* text = frame->main_window()->text;
  ASSERT_TRUE(pump_until([&] { return text->store.background_colour() != colours::black; }));
  EXPECT_GT(text->store.background_colour().red(), 0);
  ASSERT_TRUE(pump_until([&] { return text->steps_left() == 0; }));
  EXPECT_EQ(text->store.background_colour(), colours::black) << "back to the base background";
}

TEST_F(frame_test, AHostThatNeverAnswersLeavesTheWindowAliveUntilTheAttemptTimesOut) {
  backlogged_listener silent;
  setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(silent.port())).c_str(), 1);
  frame = new kest_mw(prefs, "Varnholm", wxPoint(0, 0), wxSize(984, 728));
  // The attempt is bounded at 2000 ms, well inside the 10000 ms the later wait allows.
  frame->session().link().set_connect_timeout(std::chrono::milliseconds(2000));
  frame->Show();
  ASSERT_TRUE(pump_until([&] { return frame->session().connecting(); }));
  EXPECT_NE(shown().find("Connecting..."), std::string::npos);
  // The attempt's socket is kept so the test can show below that "connect" opens no new one.
  const int attempt = frame->session().link().socket();

  // The keyboard still reaches the input line while the attempt runs.
  frame->focus_input();
  ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input()->editor; }));
  wxUIActionSimulator sim;
  sim.Text("north");
  ASSERT_TRUE(pump_until([&] { return frame->input()->editor->GetValue() == "north"; }));
  EXPECT_TRUE(frame->session().connecting());

  // "connect" during the attempt starts no second one.
  frame->process_command("connect", false);
  EXPECT_EQ(frame->session().link().socket(), attempt);

  ASSERT_TRUE(pump_until([&] { return !frame->session().connecting(); }, 10000));
  EXPECT_EQ(frame->session().server_socket(), -1);
  EXPECT_NE(shown().find("Unable to connect to server."), std::string::npos);
  // When the first and last matches are at the same place, the failure was reported exactly once.
  EXPECT_EQ(shown().find("Unable to connect to server."), shown().rfind("Unable to connect to server."));
}

TEST_F(frame_test, AnIdleFrameTicksSlowlyAndIncomingTextWakesItThroughTheSocket) {
  connect();
  log_in("Aldric");
  // Nothing animates, nothing is waiting to be sent: the tick slows down.
  ASSERT_TRUE(pump_until([&] { return frame->tick_interval_ms() > kest_mw::main_tick_ms; }));
  // Text is read when the socket has it, not on a tick.
  frame->pause_ticks();
  server.send("\x1b[1m\x1b[33mWoken by the socket\n");
  ASSERT_TRUE(pump_until([&] { return shown().find("Woken by the socket") != std::string::npos; }));
  // A line goes to the socket as it is sent, whichever way: typed, a
  // control key or a menu. It is there before any event is handled, and
  // no tick starts for it.
  const struct {
    std::function<void()> send;
    std::string bytes;
  } lines[] = {
      {[&] { frame->session().send_line("look"); }, "look\n"},
      {[&] { frame->process_command("score", false); }, "score\n"},
      {[&] { frame->send_break(); }, "\x03\n"},
      {[&] { frame->on_menu(id_basic_commands); }, "help\n"},
  };
  // Reading the text woke the ticks, so the test waits for the idle slowdown again before sending.
  ASSERT_TRUE(pump_until([&] { return frame->tick_interval_ms() > kest_mw::main_tick_ms; }));
  frame->pause_ticks();
  for (const auto& line : lines) {
    line.send();
    // A send count of 0 means nothing is queued, and the bytes are already readable at the server.
    // An interval of 0 means no tick was started for the send.
    EXPECT_EQ(frame->session().link().send_count(), 0) << line.bytes;
    EXPECT_EQ(server.receive(line.bytes.size()), line.bytes);
    EXPECT_EQ(frame->tick_interval_ms(), 0) << line.bytes;
  }
  // The latency probe too: it measures the server, not the idle tick.
  frame->session().send_ping();
  EXPECT_EQ(frame->session().link().send_count(), 0);
  EXPECT_EQ(server.receive(7), "bkping\n");
  EXPECT_EQ(frame->tick_interval_ms(), 0);
  // A link waiting to be opened needs the fast tick.
  frame->wake_ticks();
  ASSERT_TRUE(pump_until([&] { return frame->tick_interval_ms() > kest_mw::main_tick_ms; }));
  scoped_value<void (*)(const std::string&)> no_browser(browser_launcher, [](const std::string&) {});
  frame->set_pending_address("www.varnholm.example");
  EXPECT_EQ(frame->tick_interval_ms(), kest_mw::main_tick_ms);
}

TEST_F(frame_test, AFloodOfTextIsTakenInWholeAndInOrder) {
  connect();
  std::string flood;
  // Each line resets the attributes and takes a colour code from 31 to 37 in turn, for 20000 lines
  // in all.
  for (int i = 0; i < 20000; ++i) flood += "\x1b[0m\x1b[3" + std::to_string(1 + i % 7) + "mline " + std::to_string(i) + " of the flood\n";
  flood += "the end\n";
  // More than the sockets buffer: the server writes while the client reads.
  std::thread writer([&] { server.send(flood); });
  const bool all_shown = pump_until([&] { return shown().find("the end") != std::string::npos; }, 20000);
  // The writer is joined before any assertion, because an ASSERT that returns early would leave a
  // joinable std::thread to be destroyed, which terminates the program.
  writer.join();
  ASSERT_TRUE(all_shown);
  const std::string text = shown();
  size_t at = 0;
  // The check samples every 997th line and starts each search where the last match was found,
  // which confirms order as well as presence.
  for (int i = 0; i < 20000; i += 997) {
    at = text.find("line " + std::to_string(i) + " of the flood\n", at);
    ASSERT_NE(at, std::string::npos) << i;
  }
}

// An observer on the frame's text pipeline sees the server's lines before
// the main window draws them, and a line it holds back is never drawn; a
// prompt after it is drawn at once.
TEST_F(frame_test, ALineHeldBackByAnObserverIsNeverDrawn) {
  // The observer records the plain text of every line and holds back any line whose content
  // contains "whispers".
  struct gag final : line_observer {
    void on_line(styled_line& line) override {
      seen.emplace_back(line.text());
      if (line.content().find("whispers") != std::string_view::npos) line.hold();
    }
    std::vector<std::string> seen;
  } observer;
  connect();
  frame->session().router().pipeline().add_observer(observer);
  server.send("Aldric waves.\n\x1b[35mBrenna whispers a secret.\x1b[0m\nAfter the whisper\nHP 100> ");
  const bool shown_all = pump_until([&] { return shown().find("HP 100> ") != std::string::npos; });
  // The observer is removed before any ASSERT can return, so the pipeline never keeps a pointer to
  // this stack object.
  frame->session().router().pipeline().remove_observer(observer);
  ASSERT_TRUE(shown_all) << shown();
  // The observer sees full lines without escape codes. The prompt "HP 100> " has no newline, so it
  // never reaches the observer.
  EXPECT_EQ(observer.seen, (std::vector<std::string>{"Aldric waves.\n", "Brenna whispers a secret.\n", "After the whisper\n"}));
  const std::string text = shown();
  // The held line is missing from the display, and the prompt is drawn even though no newline
  // followed it.
  EXPECT_NE(text.find("Aldric waves.\nAfter the whisper\nHP 100> "), std::string::npos) << text;
  EXPECT_EQ(text.find("whispers"), std::string::npos) << text;
}

// A server's text is read in the charset the connection was started with:
// the preference on a server that is no known world, a world's own when it
// names one, Latin-1 on the game's own server.
TEST_F(frame_test, TextIsReadInTheCharsetOfTheConnection) {
  // The preference must be set before connect, since the charset is fixed when the connection
  // starts.
  prefs.set_server_charset(int32_t(text_charset::utf8));
  connect();
  EXPECT_EQ(frame->session().router().pipeline().charset(), text_charset::utf8);
  server.send("caf\xc3\xa9 caf\xe9!\n");
  // "\xc3\xa9" is a valid UTF-8 sequence and comes through as it was. A lone "\xe9" is invalid and
  // becomes U+FFFD, shown as the bytes "\xef\xbf\xbd".
  const std::string utf8_read = "caf\xc3\xa9 caf\xef\xbf\xbd!";
  EXPECT_TRUE(pump_until([&] { return shown().find(utf8_read) != std::string::npos; })) << shown();

  session_area& session = frame->session();
  EXPECT_EQ(session.charset_for_connection(), text_charset::utf8);
  // A charset given with the server takes precedence over the preference.
  session.set_server(session.server(), text_charset::latin1);
  EXPECT_EQ(session.charset_for_connection(), text_charset::latin1) << "the world's own";
  // The game's own host is read as Latin-1 whatever the preference says.
  session.set_server(parse_host_address("Game.Varnholm.net"));
  EXPECT_EQ(session.charset_for_connection(), text_charset::latin1) << "the game's own server";
  // For a server that is no known world, the charset follows the preference, which has now changed
  // to automatic.
  session.set_server(parse_host_address("127.0.0.1:1"));
  prefs.set_server_charset(int32_t(text_charset::automatic));
  EXPECT_EQ(session.charset_for_connection(), text_charset::automatic);
}

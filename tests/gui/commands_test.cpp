// The command interpreter, the tag dispatcher's login handling and the exit
// and disconnect questions, against a real TCP server on 127.0.0.1.
#include <wx/dialog.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "config/file_read.h"
#include "config/key_value_store.h"
#include "gui/frame_fixture.h"

namespace {

// Any part is found in an empty part's case too, since find of an empty string returns 0, so a row
// with an empty expectation would always pass.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Each client command by its shortest accepted form, and the next shorter
// form, which matches nothing and so goes to the server like any line.
TEST_F(frame_test, ClientCommandsAndTheirShortestForms) {
  // One row per client command: the form that is run, text the main window must then contain, and
  // a shorter form that must reach the server unchanged.
  struct command_case {
    const char* shortest;
    const char* shows;      // text the main window shows, or null
    const char* too_short;  // sent to the server unchanged, or null
  };
  const command_case cases[] = {
      {"//c", "Brack Control Commands", "//"},
      {"//COMMANDS", "Brack Control Commands", nullptr},
      {"//h", "Keyboard controls you can use with this client:", nullptr},
      {"//e hello there", "\nhello there", nullptr},
      {"//cl", nullptr, nullptr},
      {"//icons", nullptr, "//icon"},
      {"//soundtest x", nullptr, "//soundtes"},
      {"//chanclear", nullptr, "//chanclea"},
      {"//debugfil", nullptr, nullptr},
  };
  // All rows share one connection, so each row's check of received() expects only the lines that
  // row sent.
  connect();
  for (const auto& c : cases) {
    frame->process_command(c.shortest, true);
    if (c.shows) {
      EXPECT_TRUE(contains(shown(), c.shows)) << c.shortest;
    }
    // The shorter form is sent after the accepted one, so the later check shows that the accepted
    // form sent nothing and the shorter one went out as typed, such as "//" after "//c".
    if (c.too_short) frame->process_command(c.too_short, true);
    const std::string sent = received();
    if (c.too_short) {
      EXPECT_EQ(sent, std::string(c.too_short) + "\n") << c.shortest;
    } else if (std::string(c.shortest) == "//debugfil") {
      EXPECT_EQ(sent, "//debugfil\n");
    } else {
      EXPECT_EQ(sent, "") << c.shortest << " is the client's own";
    }
  }
}

TEST_F(frame_test, ClearEmptiesTheMainWindow) {
  connect();
  server.send("some text\n");
  // Waiting until the server's text is shown keeps the clear from running before there is anything
  // to clear.
  ASSERT_TRUE(pump_until([&] { return contains(shown(), "some text"); }));
  frame->process_command("//cle", true);
  EXPECT_FALSE(contains(shown(), "some text"));
  EXPECT_EQ(received(), "");
}

TEST_F(frame_test, QuitAndExitOnlyInFull) {
  connect();
  // Shortened forms of quit and exit go to the server as ordinary lines and start no countdown.
  frame->process_command("//qui", true);
  frame->process_command("//exi", true);
  EXPECT_EQ(received(), "//qui\n//exi\n");
  EXPECT_EQ(frame->quit_countdown(), 0);
  // Only the full word starts the countdown at 5, and the upper case shows the match ignores case;
  // cancel_exit stops the countdown this test started.
  frame->process_command("//EXIT", true);
  EXPECT_EQ(frame->quit_countdown(), 5);
  frame->cancel_exit();
}

TEST_F(frame_test, DisconnectNeedsSixCharactersAndWorksOffline) {
  connect();
  // Five characters are not enough and the line is forwarded; six drop the socket to -1.
  frame->process_command("//dis", true);
  EXPECT_EQ(received(), "//dis\n");
  frame->process_command("//disc", true);
  EXPECT_EQ(frame->session().server_socket(), -1);
  EXPECT_TRUE(contains(shown(), "\n\nDisconnecting.\n\nTo open another session"));
  frame->process_command("//disconnect", true);
  const std::string text = shown();
  // find and rfind differ only when the text appears at least twice, so the full command still
  // prints its block while already offline.
  EXPECT_NE(text.find("Disconnecting."), text.rfind("Disconnecting.")) << "the full block again while offline";
}

TEST_F(frame_test, BreakFlushesBothBuffersAndQueuesTheBreakByte) {
  connect();
  // A line queued on the link before the break never reaches the server: the server sees only the
  // break byte and a newline.
  frame->session().link().send_line("never sent");
  frame->process_command("//b", true);
  EXPECT_EQ(received(), "\x03\n");
  // The abort action sends its own single byte, checked the same way.
  frame->perform({frame_action::send_abort, 0});
  EXPECT_EQ(received(), "\x1a\n");
}

TEST_F(frame_test, PingIsAnOrdinaryLineBeforeLogin) {
  connect();
  // Before and after login this test sees the ping word forwarded unchanged.
  frame->process_command("bkping", true);
  EXPECT_EQ(received(), "bkping\n");
  log_in("Aldric");
  frame->process_command("bkping", true);
  EXPECT_EQ(received(), "bkping\n");
  // While connected, the connect word is an ordinary line.
  frame->process_command("connect", true);
  EXPECT_EQ(received(), "connect\n") << "while connected it is just a line";
}

TEST_F(frame_test, DisconnectedWordsAndTheirShortestForms) {
  // A refused port leaves the frame started but offline, which is where these words are
  // recognised.
  open_frame(refused_port());
  ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
  ASSERT_EQ(frame->session().server_socket(), -1);
  struct word_case {
    const char* line;
    bool connects;
  };
  const word_case cases[] = {
      {"c", true}, {"re", true}, {"r", false}, {"st", true}, {"s", false}, {"logi", true}, {"log", false},
  };
  for (const auto& c : cases) {
    loopback_server other;
    // Each word gets its own listening server and is followed by that server's port, for example
    // "re 41234" when the port is 41234.
    const std::string line = std::string(c.line) + " " + std::to_string(other.port());
    frame->process_command(line, true);
    // accept_client waits with a limit of 200 and reports whether the frame reached the server;
    // "re", "st" and "logi" do, the one-letter shorter forms and "log" do not.
    EXPECT_EQ(other.accept_client(200), c.connects) << c.line;
    // Dropping any connection made here puts the next row offline again.
    if (frame->session().server_socket() != -1) frame->session().drop_connection("Disconnecting.");
  }
  // "qu" and "e" are too short to start an exit; "qui" and "ex" each start the countdown at 5, and
  // each is cancelled before the next.
  frame->process_command("qu", true);
  frame->process_command("e", true);
  EXPECT_EQ(frame->quit_countdown(), 0);
  frame->process_command("qui", true);
  EXPECT_EQ(frame->quit_countdown(), 5);
  frame->cancel_exit();
  frame->process_command("ex", true);
  EXPECT_EQ(frame->quit_countdown(), 5);
  frame->cancel_exit();
}

TEST_F(frame_test, ConnectToANonNumericPortTriesPortZero) {
  open_frame(refused_port());
  ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
  frame->process_command("connect somewhere", true);
  EXPECT_EQ(frame->session().server_socket(), -1);
  const std::string text = shown();
  // Two "Unable to connect" messages appear: one from the refused port at start, one from this
  // attempt with a port word that is not a number.
  EXPECT_NE(text.find("Unable to connect to server."), text.rfind("Unable to connect to server."));
}

TEST_F(frame_test, LocalEchoOnlyAfterLoginWithSeparator) {
  connect();
  // Before login nothing typed is echoed into the main window.
  frame->process_command("look", true);
  EXPECT_FALSE(contains(shown(), ">look<"));
  log_in("Aldric");
  frame->process_command("look", true);
  // After login each echoed command follows a blank line, sits between > and <, and is followed by
  // a line of 73 dashes.
  EXPECT_TRUE(contains(shown(), "\n\n>look<\n" + std::string(73, '-')));
  // An empty command is echoed as "><" and still sends an empty line to the server.
  frame->process_command("", true);
  EXPECT_TRUE(contains(shown(), "\n><"));
  // Passing false suppresses the echo but not the send, so all four lines reach the server, the
  // empty one as a lone newline.
  frame->process_command("quiet", false);
  EXPECT_FALSE(contains(shown(), ">quiet<"));
  EXPECT_EQ(received(), "look\nlook\n\nquiet\n");
}

TEST_F(frame_test, LoginTitleUsesTheFirstLine) {
  connect();
  // The login block spans two lines; the title takes only the first, "Aldric".
  server.send(";slogin;Aldric\nthe Bold;elogin;");
  ASSERT_TRUE(pump_until([&] { return frame->is_logged_in(); }));
  EXPECT_EQ(frame->GetTitle(), "Varnholm - Player Aldric");
  server.send(";tLOGIN;");
  // Waiting for the server to catch up makes sure the later tag was handled, so the unchanged
  // title is a real result.
  server_caught_up();
  EXPECT_EQ(frame->GetTitle(), "Varnholm - Player Aldric");
}

TEST_F(frame_test, ExitWhileLoggedInAsksAndLogoffSendsTheLines) {
  connect();
  // Not logged in, the exit starts its countdown at 5 without asking.
  frame->request_exit_confirmed();
  EXPECT_EQ(frame->quit_countdown(), 5) << "not logged in: no question";
  frame->cancel_exit();
  log_in("Aldric");
  frame->request_exit_confirmed();
  // Logged in, asking first sends the check line and shows the Logoff Warning.
  EXPECT_EQ(received(), "quit -check\n");
  EXPECT_TRUE(frame->quit_dialog()->IsShown());
  EXPECT_EQ(frame->quit_dialog()->GetTitle(), "Logoff Warning");
  wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
  frame->quit_dialog()->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
  EXPECT_FALSE(frame->quit_dialog()->IsShown());
  // OK sends a blank line, then recall and the forced quit twice, and no countdown starts.
  EXPECT_EQ(received(), "\nrecall\nquit -f\nrecall\nquit -f\n");
  EXPECT_EQ(frame->quit_countdown(), 0);
}

TEST_F(frame_test, DisconnectQuestionLogsOffWithQuitTwice) {
  connect();
  log_in("Aldric");
  frame->request_disconnect_confirmed();
  ASSERT_TRUE(frame->disconnect_dialog()->IsShown());
  wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
  frame->disconnect_dialog()->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
  // OK here sends recall and the plain quit twice, and only the last quit is echoed.
  EXPECT_EQ(received(), "\nrecall\nquit\nrecall\nquit\n");
  EXPECT_TRUE(contains(shown(), ">quit<")) << "the last quit is echoed";
  frame->request_disconnect_confirmed();
  wxCommandEvent drop(wxEVT_BUTTON, wxID_NO);
  // The No button drops the socket instead of logging off.
  frame->disconnect_dialog()->FindWindow(wxID_NO)->GetEventHandler()->ProcessEvent(drop);
  EXPECT_EQ(frame->session().server_socket(), -1);
}

// The keys act as the questions advise: Enter logs the character off,
// Escape cancels; neither leaves the character stranded.
TEST_F(frame_test, EnterInAQuestionLogsOffAndEscapeCancels) {
  // Member function pointers pick which question to ask and which dialog to read, so one loop
  // covers both questions and both keys.
  struct row {
    const char* name;
    wxDialog* (kest_mw::*dialog)() const;
    void (kest_mw::*ask)();
    int key;
    const char* sent;
  };
  const row rows[] = {
      {"Enter in Logoff Warning", &kest_mw::quit_dialog, &kest_mw::request_exit_confirmed, WXK_RETURN,
       "\nrecall\nquit -f\nrecall\nquit -f\n"},
      {"Escape in Logoff Warning", &kest_mw::quit_dialog, &kest_mw::request_exit_confirmed, WXK_ESCAPE, ""},
      {"Enter in Disconnect Warning", &kest_mw::disconnect_dialog, &kest_mw::request_disconnect_confirmed,
       WXK_RETURN, "\nrecall\nquit\nrecall\nquit\n"},
      {"Escape in Disconnect Warning", &kest_mw::disconnect_dialog, &kest_mw::request_disconnect_confirmed,
       WXK_ESCAPE, ""},
  };
  connect();
  log_in("Aldric");
  // The marker goes out on a tick; the lines sent here no longer wake one,
  // and a slow tick for each marker would let the ping timer's "bkping" in.
  auto sent_so_far = [&] {
    frame->wake_ticks();
    return received();
  };
  wxUIActionSimulator sim;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    (frame->*r.ask)();
    wxDialog* dialog = (frame->*r.dialog)();
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    ASSERT_TRUE(window_system_caught_up());
    dialog->Raise();
    // Keys are simulated at the window system level, so they reach the dialog only once focus is
    // inside it.
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() && wxGetTopLevelParent(wxWindow::FindFocus()) == dialog; }));
    // The X server's focus follows the toolkit's a moment later: a letter,
    // which no button takes without Alt, shows when keys arrive.
    bool probe_arrived = false;
    // The probe only notes the letter and skips the event, so the dialog still handles it
    // normally.
    auto probe = [&](wxKeyEvent& e) {
      if (e.GetKeyCode() == 'Z') probe_arrived = true;
      e.Skip();
    };
    dialog->Bind(wxEVT_CHAR_HOOK, probe);
    // Up to 20 typed letters, each waited for up to 200, before the test gives up on the dialog
    // taking keys.
    for (int attempt = 0; attempt < 20 && !probe_arrived; ++attempt) {
      sim.Char('z');
      pump_until([&] { return probe_arrived; }, 200);
    }
    dialog->Unbind(wxEVT_CHAR_HOOK, probe);
    ASSERT_TRUE(probe_arrived);
    ASSERT_TRUE(dialog->IsShown());
    sent_so_far();  // what asking sent ("quit -check") is not the answer
    sim.Char(r.key);
    ASSERT_TRUE(pump_until([&] { return !dialog->IsShown(); })) << "the key answered the question";
    // Enter sends the same logoff lines as OK; Escape sends nothing.
    EXPECT_EQ(sent_so_far(), r.sent);
    // Neither key disconnects or starts the exit countdown.
    EXPECT_TRUE(frame->session().connected()) << "not disconnected";
    EXPECT_EQ(frame->quit_countdown(), 0) << "not exiting";
  }
}

TEST_F(frame_test, ForcedCloseWhileLoggedInEndsWithoutAskingOrSending) {
  connect();
  log_in("Aldric");
  // The weak reference becomes null once the frame is destroyed, which is how the end of the close
  // is observed.
  wxWeakRef<kest_mw> ref(frame);
  EXPECT_TRUE(frame->Close(true));
  EXPECT_FALSE(frame->quit_dialog()->IsShown());
  // A forced close shows no question and sends nothing before the connection ends.
  EXPECT_EQ(received_until_closed(), "");
  ASSERT_TRUE(pump_until([&] { return !ref; }));
}

TEST_F(frame_test, QuestionsOpenWhenTheServerClosesGoAndTheirButtonsSendNothing) {
  struct row {
    const char* name;
    wxDialog* (kest_mw::*dialog)() const;
    void (kest_mw::*ask)();
    int button;
  };
  const row rows[] = {
      {"Logoff after Exit", &kest_mw::quit_dialog, &kest_mw::request_exit_confirmed, wxID_OK},
      {"Logoff after Disconnect", &kest_mw::disconnect_dialog, &kest_mw::request_disconnect_confirmed, wxID_OK},
      {"Disconnect after Disconnect", &kest_mw::disconnect_dialog, &kest_mw::request_disconnect_confirmed, wxID_NO},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row connects and logs in anew, because the server ends the previous session.
    connect();
    log_in("Aldric");
    (frame->*r.ask)();
    wxDialog* dialog = (frame->*r.dialog)();
    ASSERT_TRUE(dialog->IsShown());
    // The server closing the connection must take the open question away with it.
    server.close_client();
    ASSERT_TRUE(pump_until([&] { return !frame->session().connected(); }));
    EXPECT_TRUE(pump_until([&] { return !dialog->IsShown(); }, 1000)) << "the question about the ended session goes";
    // A click that still arrives (the toolkit queued it) must not reconnect.
    wxCommandEvent click(wxEVT_BUTTON, r.button);
    dialog->FindWindow(r.button)->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(frame->session().connecting());
    EXPECT_FALSE(frame->session().connected());
    EXPECT_EQ(frame->quit_countdown(), 0);
    // Destroying the frame and resetting globals gives the next row a fresh frame.
    ASSERT_TRUE(destroy_and_wait(frame));
    reset_globals();
  }
}

TEST_F(frame_test, SettingsThatCannotBeSavedAreReportedOnceAndNeverHoldUpTheExit) {
  // A configuration directory below a regular file can never be written.
  const std::string blocker = testing::TempDir() + "varnholm-not-a-folder";
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // A directory below a regular file can never be created, whoever the user is.
  const std::string dir = blocker + "/config";
  memory_key_value_store kv;
  // The loader is given a lookup that always names that unwritable directory.
  prefs.load(kv, [&](const std::string&) { return std::optional<std::string>(dir); });
  open_frame(refused_port());
  frame->use_loaded_preferences(dir);
  frame->periodic_save();
  // Two failed saves leave only one report, checked below by find equal to rfind.
  frame->periodic_save();
  const std::string text = shown();
  const std::string message = "Your settings could not be saved in '" + dir + "'.";
  ASSERT_NE(text.find(message), std::string::npos) << text;
  EXPECT_EQ(text.find(message), text.rfind(message)) << "said once";
  wxWeakRef<kest_mw> ref(frame);
  // The exit still finishes with the settings unsaved, shown by the weak reference clearing.
  frame->process_command("//quit", false);
  EXPECT_TRUE(pump_until([&] { return !ref; })) << "the exit goes on";
  std::remove(blocker.c_str());
}

// A settings file that is not a file is told of in the main window when
// the client starts, not only on the first failed save.
TEST_F(frame_test, SettingsNameThatIsNotAFileIsToldAtStart) {
  const std::string dir = testing::TempDir() + "varnholm-pipe-config";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // A named pipe stands where the settings file goes, so the name exists but is not a regular
  // file.
  ASSERT_EQ(::mkfifo((dir + "/varnholm.cfg").c_str(), 0600), 0);
  memory_key_value_store kv;
  prefs.load(kv, [&](const std::string&) { return std::optional<std::string>(dir); });
  open_frame(refused_port());
  frame->use_loaded_preferences(dir);
  EXPECT_NE(shown().find("'" + dir + "/varnholm.cfg' is not a file; it is left as it is and not written over."),
            std::string::npos)
      << shown();
  // Once shown in the main window, the notice is no longer pending in the preferences.
  EXPECT_TRUE(prefs.take_notices().empty()) << "told once";
  std::filesystem::remove_all(dir);
}

namespace {
std::string pixels_of(const wxBitmap& bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  // wxImage keeps 3 bytes per pixel, so width times height times 3 bytes hold the whole picture
  // for byte comparison.
  return std::string(reinterpret_cast<const char*>(image.GetData()), size_t(image.GetWidth() * image.GetHeight() * 3));
}
}  // namespace

// Client messages are drawn at once, not when the next server text arrives:
// the text panel's picture changes with each.
TEST_F(frame_test, ClientMessagesAreDrawnAtOnce) {
  open_frame(refused_port());
  // Waiting for the startup message keeps its drawing from being mistaken for a command's.
  ASSERT_TRUE(pump_until([&] { return shown().find("Unable to connect") != std::string::npos; }));
  kest_textctrl& text = *frame->main_window()->text;
  for (const char* line : {"//history", "//echo drawn now", "//commands", "//help"}) {
    const std::string before = pixels_of(text.back_buffer());
    frame->process_command(line, false);
    // No event pumping happens between command and check, so the back buffer must change inside
    // process_command itself.
    EXPECT_NE(pixels_of(text.back_buffer()), before) << line;
  }
}

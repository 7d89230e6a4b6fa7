// The session log, the command history kept between runs and the window's
// place, on the real main frame: a real TCP server on 127.0.0.1 sends the
// text, keys come from the X server.
#include <wx/display.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/menu_ids.h"
#include "config/key_value_store.h"
#include "gui/frame_fixture.h"
#include "gui/window_manager.h"
#include "input/command_history.h"
#include "input/kest_input_window.h"
#include "logging/log_lines.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes, so line ends and any binary content come back unchanged.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file's text before its last line, which must be the line the server
// sent to know the frame caught up.
std::string before_marker(const std::string& text) {
  // The search starts before the final character, so a trailing newline is not taken as the line
  // break; for "a\nm\n" it starts at index 2, finds the newline at 1 and the tail is "m\n".
  const size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
  const std::string tail = last == std::string::npos ? text : text.substr(last + 1);
  EXPECT_NE(tail.find("#server-marker-"), std::string::npos) << tail;
  // With no earlier newline the whole text is the marker line and nothing comes before it.
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one past each match, so overlapping occurrences are counted as well.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class session_fixture : public frame_test {
 protected:
  void SetUp() override {
    frame_test::SetUp();
    // Each test gets its own folder, named after the test, under gtest's temporary directory.
    folder = testing::TempDir() + "varnholm-session/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    // Anything left from an earlier run is removed first, so files found later come from this test
    // alone.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    frame_test::TearDown();
    fs::remove_all(folder);
  }
  // Connected, with the keyboard on the input line.
  void start() {
    connect();
    keyboard_on_input(sim, editor);
  }
  // Types a line and waits until the server has it.
  void type_line(const std::string& line) {
    // sim.Text types through the X server; the carriage return sends the line, which the server
    // sees ending in a newline.
    sim.Text((line + "\r").c_str());
    std::string got;
    EXPECT_TRUE(pump_until([&] {
      got += server.receive_available(5);
      return got.find(line + "\n") != std::string::npos;
    }, 5000)) << line << ": " << got;
  }
  // The server asks for a password: what is typed is hidden.
  void password(const std::string& secret) {
    // The bytes after the prompt make the input hide what is typed, and typing waits until it is
    // hidden.
    server.send("Password: \xff\xfe\x01");
    ASSERT_TRUE(pump_until([&] { return frame->input()->hidden(); }));
    type_line(secret);
    // The line end and the bytes after it make the input show typing again, which is awaited
    // before going on.
    server.send("\r\n\xff\xfd\x01");
    ASSERT_TRUE(pump_until([&] { return !frame->input()->hidden(); }));
  }

  // A session with a password, a coloured line, a flood, a prompt and a typed
  // line; the character's log file afterwards.
  std::string log_a_session(int format, std::string& before_login) {
    session_fixture& t = *this;
    t.prefs.log_folder = t.folder;
    // log_always starts a log at connect, before any login, so the first file differs from the
    // character's file opened at login.
    t.prefs.settings().log_always = 1;
    t.prefs.settings().log_format = format;
    t.start();
    // start may stop early through an ASSERT inside it, which only leaves start, so the fatal
    // failure is checked here.
    if (HasFatalFailure()) return {};
    EXPECT_TRUE(t.frame->session_log().logging());
    EXPECT_TRUE(t.frame->GetMenuBar()->IsChecked(id_log_session));
    const std::string first = t.frame->session_log().path();
    t.server.send("Welcome\n");
    t.password("secret");
    t.log_in("Aldric");
    std::string flood = "\x1b[1m\x1b[32mgreen <&>\x1b[0m plain\n";
    for (int n = 0; n < 200; ++n) flood += "line " + std::to_string(n) + "\n";
    // The flood is 200 lines after a bold green coloured line, ending in a prompt with no line
    // end.
    t.server.send(flood + "HP:100> ");
    EXPECT_TRUE(pump_until([&] { return t.shown().find("HP:100> ") != std::string::npos; }));
    t.type_line("look");
    t.server.send("\nYou see a rat.\n");
    t.server_caught_up();
    // The first log is read only after login, when logging has moved on to the character's file.
    before_login = read_file(first);
    const std::string path = t.frame->session_log().path();
    EXPECT_NE(path, first);
    EXPECT_EQ(fs::path(path).filename().string().rfind("Aldric-", 0), 0u) << path;
    return before_marker(read_file(path));
  }

  std::string folder;
  wxUIActionSimulator sim;
  kest_line_edit* editor = nullptr;
};

using SessionLog = session_fixture;
using KeptHistory = session_fixture;

}  // namespace

TEST_F(SessionLog, PlainTextHoldsEveryLineShownAndNoPassword) {
  std::string before_login;
  // Format 0 is plain text; the HTML test below passes 1.
  const std::string got = log_a_session(0, before_login);
  // The window shows an empty line after the password's line end too.
  EXPECT_EQ(before_login, "Welcome\nPassword: \n\n") << shown();
  std::string expected = "green <&> plain\n";
  for (int n = 0; n < 200; ++n) expected += "line " + std::to_string(n) + "\n";
  // The typed command is written between > and <, on the line after the prompt.
  expected += "HP:100> \n>look<\nYou see a rat.\n";
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.find("secret"), std::string::npos);
  EXPECT_EQ(before_login.find("secret"), std::string::npos);
}

TEST_F(SessionLog, HtmlKeepsTheColours) {
  std::string before_login;
  const std::string got = log_a_session(1, before_login);
  // Ordinary text is written in grey spans, while the bold green escape codes give #55ff55 and <,
  // & and > become entities.
  auto grey = [](const std::string& text) { return "<span style=\"color:#a0a0a0\">" + text + "</span>"; };
  std::string expected = log_file_head(log_format::html) +
                         "<span style=\"color:#55ff55\">green &lt;&amp;&gt;</span>" + grey(" plain") + "\n";
  for (int n = 0; n < 200; ++n) expected += grey("line " + std::to_string(n)) + "\n";
  const std::string yellow = "<span style=\"color:#ffff55\">";
  // The > and < around the typed command get yellow spans of their own.
  expected += grey("HP:100&gt; ") + "\n" + yellow + "&gt;</span>" + grey("look") + yellow + "&lt;</span>\n" +
              grey("You see a rat.") + "\n";
  EXPECT_EQ(got, expected);
  EXPECT_EQ(before_login, log_file_head(log_format::html) + grey("Welcome") + "\n" + grey("Password: ") + "\n\n");
  EXPECT_EQ(got.find("secret"), std::string::npos);
}

TEST_F(SessionLog, AFolderThatDisappearsStopsTheLogWithOneMessage) {
  // Logs go to a subfolder, so removing it leaves the fixture's own folder in place.
  prefs.log_folder = folder + "/logs";
  open_frame(server.port());
  ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
  ASSERT_TRUE(server.accept_client());
  // The log is started by the menu item's event, as from the menu bar.
  wxCommandEvent item(wxEVT_MENU, id_log_session);
  frame->GetEventHandler()->ProcessEvent(item);
  ASSERT_TRUE(frame->session_log().logging());
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(id_log_session));
  server.send("kept\n");
  server_caught_up();
  EXPECT_EQ(before_marker(read_file(frame->session_log().path())), "kept\n");

  // Once the folder is gone the next write fails; a second line after that checks the failure is
  // reported only once.
  fs::remove_all(folder + "/logs");
  server.send("lost\n");
  server_caught_up();
  server.send("more\n");
  server_caught_up();
  // The message quotes the log's path, which is still readable after the log stopped.
  const std::string message = "The session log has stopped: could not write '" + frame->session_log().path() + "'";
  EXPECT_TRUE(pump_until([&] { return shown().find(message) != std::string::npos; })) << shown();
  EXPECT_EQ(count_of(shown(), "The session log has stopped"), 1u) << shown();
  EXPECT_FALSE(frame->session_log().logging());
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(id_log_session));
  EXPECT_FALSE(fs::exists(folder + "/logs"));
  EXPECT_NE(shown().find("more"), std::string::npos) << "the text goes on";
}

TEST_F(KeptHistory, ComesBackAtTheNextLoginWithoutPasswords) {
  memory_key_value_store kv;
  // Preferences load from an empty in-memory store, with every folder query answered by the test's
  // folder.
  prefs.load(kv, [&](const std::string&) { return std::optional<std::string>(folder); });
  start();
  frame->use_loaded_preferences(folder);
  password("secret");
  log_in("Aldric");
  type_line("look");
  type_line("north");
  // Disconnecting writes the history to history-Aldric.txt in that folder.
  frame->process_command("//disconnect", false);
  const std::string file = folder + "/history-Aldric.txt";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(read_file(file).find("secret"), std::string::npos);
  // Destroying the frame stands for the end of the run; the next one starts from the saved file
  // alone.
  ASSERT_TRUE(destroy_and_wait(frame));

  // The next run: Up and //history see the lines of the last one.
  server.close_client();
  start();
  frame->use_loaded_preferences(folder);
  log_in("Aldric");
  // History lists the newest line first: north was typed after look.
  EXPECT_EQ(frame->input()->history().lines(), (std::vector<std::string>{"north", "look"}));
  sim.Char(WXK_UP);
  ASSERT_TRUE(pump_until([&] { return editor->GetValue() == "north"; })) << editor->GetValue();
  sim.Char('k', wxMOD_CONTROL);
  frame->process_command("//history", false);
  // //history numbers from the oldest, so look is 2 and north is 1.
  EXPECT_NE(shown().find("\n 2 - look\n 1 - north\n"), std::string::npos) << shown();
}

TEST_F(KeptHistory, ADamagedFileIsSetAsideAndTold) {
  memory_key_value_store kv;
  prefs.load(kv, [&](const std::string&) { return std::optional<std::string>(folder); });
  const std::string file = folder + "/history-Aldric.txt";
  // The string is built with an explicit length of 10, so the leading zero byte is written instead
  // of ending the text.
  std::ofstream(file, std::ios::binary) << std::string("\x00\x01\x02garbage", 10);
  connect();
  frame->use_loaded_preferences(folder);
  log_in("Aldric");
  EXPECT_NE(shown().find("was damaged; it was moved to '" + file + ".bad'"), std::string::npos) << shown();
  EXPECT_TRUE(fs::exists(file + ".bad"));
  EXPECT_EQ(frame->input()->history().lines(), std::vector<std::string>{});
  frame->input()->history().add("say hello");
  frame->process_command("//disconnect", false);
  // The rewritten file starts with its header line, then holds only the command added after the
  // damage.
  EXPECT_EQ(read_file(file), "# Varnholm command history 1\nsay hello\n") << "the run goes on with a new history";
}

// Under a window manager, as players run the client.
TEST_F(frame_test, TheWindowComesBackWhereItWas) {
  window_manager wm;
  ASSERT_TRUE(wm.running());
  // The server address points at a refused port, so the frame has no session and keeps its plain
  // title.
  setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(refused_port())).c_str(), 1);
  // The title the frame has without a session.
  const std::string title = "Varnholm";
  // placed_at asks the window manager where the titled window is; -1,-1 means it is not placed
  // yet.
  auto placed = [&] { return window_manager::placed_at(title).value_or(std::make_pair(-1, -1)); };
  auto reopen = [&] {
    frame = kest_mw::open_where_it_was(prefs, title);
    frame->Show();
  };
  auto quit = [&] {
    // The weak reference becomes null when the frame is destroyed, so quit waits for that before
    // preferences are checked.
    wxWeakRef<kest_mw> ref(frame);
    frame->process_command("//quit", false);
    ASSERT_TRUE(pump_until([&] { return !ref; }));
  };

  // The record holds position, size and whether the window was maximised.
  prefs.main_window = preferences::window_record{120, 90, 700, 500, false};
  reopen();
  EXPECT_TRUE(pump_until([&] { return placed() == std::make_pair(120, 90); }, 5000))
      << placed().first << "," << placed().second;
  EXPECT_TRUE(pump_until([&] { return frame->GetSize() == wxSize(700, 500); }, 5000))
      << frame->GetSize().x << "x" << frame->GetSize().y;

  // Moved and resized by the player, then closed: that is kept.
  frame->SetSize(200, 150, 640, 480);
  EXPECT_TRUE(pump_until([&] { return placed() == std::make_pair(200, 150); }, 5000));
  quit();
  EXPECT_EQ(prefs.main_window, (preferences::window_record{200, 150, 640, 480, false}));

  // Maximised when it closed: maximised again, its own size kept for later.
  prefs.main_window = preferences::window_record{200, 150, 640, 480, true};
  reopen();
  EXPECT_TRUE(pump_until([&] { return frame->IsMaximized() && placed().first >= 0; }, 5000));
  quit();
  EXPECT_EQ(prefs.main_window, (preferences::window_record{200, 150, 640, 480, true}));

  // A screen that got smaller: the window stays on it.
  prefs.main_window = preferences::window_record{5000, 4000, 3000, 2000, false};
  reopen();
  // The client area of the first display is the space the reopened window must fit into.
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(pump_until([&] { return placed().first >= 0; }, 5000));
  const wxRect now = frame->GetRect();
  EXPECT_TRUE(screen.Contains(now)) << now.x << "," << now.y << " " << now.width << "x" << now.height;
  EXPECT_EQ(placed(), std::make_pair(now.x, now.y));
}

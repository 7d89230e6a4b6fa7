// Tests of the bundled demo world server.  Most start the real binary on a
// free port and speak to it over TCP exactly as the client does; every read
// is bounded by a poll() timeout so a failing test ends by itself.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "automap/map_model.h"
#include "buttons/button_groups.h"
#include "panels/group_model.h"
#include "panels/sky_model.h"
#include "panels/status_bar_model.h"
#include "panels/status_display_model.h"
#include "game.h"
#include "web_site.h"
#include "map_data.h"
#include "map_tags.h"
#include "session.h"
#include "world.h"
#include "support/child_process.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr milliseconds kTimeout = 5000ms;
const std::string kIdent = "_Brack DFLT0123456789abcdef0123456789ab 0.988-w32-pl1\n";
const std::string kDontEcho = "\xff\xfe\x01";
const std::string kDoEcho = "\xff\xfd\x01";
const std::string kPrompt = ">\x1b[0m ";  // the end of every prompt

// ---- the server process -----------------------------------------------------

class ServerProcess {
 public:
  explicit ServerProcess(bool once)
      : process_(once ? std::vector<std::string>{VARNHOLM_DEMO_SERVER, "--port", "0", "--once"}
                      : std::vector<std::string>{VARNHOLM_DEMO_SERVER, "--port", "0"}) {
    // First stdout line: "listening on 127.0.0.1:PORT".
    first_line_ = process_.line_starting("", int(kTimeout.count()));
    const std::string prefix = "listening on 127.0.0.1:";
    if (first_line_.rfind(prefix, 0) == 0) port_ = std::atoi(first_line_.c_str() + prefix.size());
    // Then "web site at http://127.0.0.1:PORT".
    const std::string web = process_.line_starting("web site at ", int(kTimeout.count()));
    if (!web.empty()) web_site_ = web.substr(web.find("http"));
  }

  int port() const { return port_; }
  const std::string& first_line() const { return first_line_; }
  const std::string& web_site() const { return web_site_; }
  std::optional<int> wait_exit() { return process_.wait_exit(int(kTimeout.count())); }
  std::optional<int> terminate() { return process_.terminate(int(kTimeout.count())); }

 private:
  child_process process_;
  int port_ = 0;
  std::string first_line_;
  std::string web_site_;
};

// ---- a client connection ------------------------------------------------------

class Client {
 public:
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Client() { close_now(); }

  bool connected() const { return fd_ >= 0; }
  void close_now() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  void send_bytes(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads until `marker` has arrived (everything up to and including it is
  // returned and removed from the buffer), the peer closes, or the timeout.
  // On failure returns nothing and leaves the bytes in the buffer.
  std::optional<std::string> read_until(std::string_view marker, milliseconds timeout = kTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto at = buffer_.find(marker);
      if (at != std::string::npos) {
        std::string got = buffer_.substr(0, at + marker.size());
        buffer_.erase(0, at + marker.size());
        return got;
      }
      if (eof_ || !read_some(deadline)) return std::nullopt;
    }
  }

  // Reads until the peer closes; true if it did within the timeout.
  bool read_until_eof(milliseconds timeout = kTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!eof_)
      if (!read_some(deadline)) return false;
    return true;
  }

  // Everything received and not yet taken, after waiting `quiet` for more.
  std::string drain(milliseconds quiet) {
    const auto deadline = std::chrono::steady_clock::now() + quiet;
    while (!eof_ && read_some(deadline)) {
    }
    return std::exchange(buffer_, {});
  }

  const std::string& buffer() const { return buffer_; }
  bool eof() const { return eof_; }

 private:
  // One bounded read; false at the deadline or on error.
  bool read_some(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0) return false;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0) return false;
    if (n == 0) {
      eof_ = true;
      return true;
    }
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  std::string buffer_;
  bool eof_ = false;
};

// Runs the whole login dialogue; returns everything received up to the first
// prompt after login, or nothing when any step fails.
std::optional<std::string> log_in(Client& c, const std::string& name) {
  c.send_bytes(kIdent);
  auto a = c.read_until("By what name do you wish to be known? ");
  if (!a) return std::nullopt;
  c.send_bytes(name + "\r\n");
  auto b = c.read_until(kDontEcho);
  if (!b) return std::nullopt;
  c.send_bytes("secret\n");
  auto d = c.read_until(kPrompt);
  if (!d) return std::nullopt;
  return *a + *b + *d;
}

bool has_colour(const std::string& s) {
  return std::regex_search(s, std::regex("\x1b\\[3[1-7]m"));
}

// The client's colour parser reads one parameter per sequence and the stream
// parser reads ";" as a tag escape: no escape sequence may contain ";".
bool escapes_single_parameter(const std::string& s) {
  for (std::size_t at = s.find('\x1b'); at != std::string::npos; at = s.find('\x1b', at + 1)) {
    std::size_t i = at + 1;
    if (i >= s.size() || s[i] != '[') return false;
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size() || s[i] != 'm') return false;
  }
  return true;
}

// The tags in a stretch of server output, each as its complete wire bytes
// (";sname;payload;ename;" or ";tname;"); ";;" is a semicolon of the text.
std::vector<std::string> tags_in(const std::string& s) {
  std::vector<std::string> tags;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != ';') continue;
    if (i + 1 < s.size() && s[i + 1] == ';') {
      ++i;
      continue;
    }
    const auto name_end = s.find(';', i + 1);
    if (name_end == std::string::npos) {
      tags.push_back(s.substr(i));  // a broken tag shows up whole
      break;
    }
    std::size_t end = name_end;
    if (s[i + 1] == 's') {
      const std::string close = ";e" + s.substr(i + 2, name_end - i - 2) + ";";
      const auto at = s.find(close, name_end);
      end = at == std::string::npos ? s.size() - 1 : at + close.size() - 1;
    }
    tags.push_back(s.substr(i, end - i + 1));
    i = end;
  }
  return tags;
}

// The tags an answer carries besides the status panels' (hit points, sky,
// icons, experience, group), which follow every command.
std::vector<std::string> tags_besides_status(const std::string& s) {
  std::vector<std::string> tags;
  for (std::string& t : tags_in(s)) {
    const bool status = t.starts_with(";shp;") || t.starts_with(";sskystate;") || t.starts_with(";sicons;") ||
                        t.starts_with(";sxpp;") || t.starts_with(";sgroup;");
    if (!status) tags.push_back(std::move(t));
  }
  return tags;
}

// Sends one line and returns the answer up to the next prompt.
std::optional<std::string> ask(Client& c, std::string_view line) {
  c.send_bytes(std::string(line) + "\n");
  return c.read_until(kPrompt);
}

// ---- tests over TCP --------------------------------------------------------------

TEST(DemoServer, RefusesMalformedIdentLinesAndStopsOnSigterm) {
  ServerProcess server(/*once=*/false);
  ASSERT_GT(server.port(), 0) << "first stdout line: " << server.first_line();
  EXPECT_EQ(server.first_line(), "listening on 127.0.0.1:" + std::to_string(server.port()));

  for (const char* bad : {"hello\n", "_Brack\n", "_Brack DFLT0123456789abcdef\n",
                          "_Brack  0.988-w32-pl1\n", "_brack DFLT01 0.988-w32-pl1\n",
                          "_Brack DFLT01 \n"}) {
    SCOPED_TRACE(bad);
    Client c(server.port());
    ASSERT_TRUE(c.connected());
    c.send_bytes(bad);
    ASSERT_TRUE(c.read_until_eof()) << "the server did not close the connection";
    EXPECT_NE(c.buffer().find("Varnholm client"), std::string::npos) << c.buffer();
    EXPECT_EQ(c.buffer().find("By what name"), std::string::npos);
  }

  // The server is still there for a well-formed client.
  Client good(server.port());
  ASSERT_TRUE(good.connected());
  good.send_bytes(kIdent);
  const auto greeting = good.read_until("By what name do you wish to be known? ");
  ASSERT_TRUE(greeting);
  EXPECT_TRUE(has_colour(*greeting)) << "the banner should be coloured";

  EXPECT_EQ(server.terminate(), std::optional<int>(0));
}

TEST(DemoServer, LoginDialogue) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(c.connected());

  c.send_bytes(kIdent);
  ASSERT_TRUE(c.read_until("By what name do you wish to be known? "));
  c.send_bytes("Aldric\n");
  const auto before_password = c.read_until(kDontEcho);
  ASSERT_TRUE(before_password) << "no IAC DONT ECHO: " << c.buffer();
  EXPECT_NE(before_password->find("Password: "), std::string::npos);
  // Nothing follows the IAC DONT ECHO until the password is sent.
  EXPECT_EQ(c.drain(200ms), "");

  c.send_bytes("hunter2\r\n");
  const auto login = c.read_until(";elogin;");
  ASSERT_TRUE(login) << "no login tag: " << c.buffer();
  const auto do_echo = login->find(kDoEcho);
  const auto tag = login->find(";slogin;Aldric;elogin;");
  ASSERT_NE(do_echo, std::string::npos);
  ASSERT_NE(tag, std::string::npos) << "the login tag arrived broken: " << *login;
  EXPECT_LT(do_echo, tag);
  // Then the coloured room and a prompt.
  const auto room = c.read_until(kPrompt);
  ASSERT_TRUE(room);
  EXPECT_NE(room->find("The Market Square"), std::string::npos);
  // The demo world switches the automap on, before the room's own tags.
  const auto automap = room->find(";sconfig;automap enable;econfig;");
  ASSERT_NE(automap, std::string::npos) << *room;
  EXPECT_LT(automap, room->find(";sareaname;"));
  EXPECT_TRUE(has_colour(*room));
  EXPECT_NE(room->find("\x1b[1m"), std::string::npos);
  EXPECT_TRUE(escapes_single_parameter(*login + *room));

  // --once: the server ends by itself when this client goes.
  c.close_now();
  EXPECT_EQ(server.wait_exit(), std::optional<int>(0));
}

// Like the game, the demo world gives a client that made up its own
// identifier a lasting one at login (which dates the installation), and
// leaves an identifier it gave earlier alone.
TEST(DemoServer, MadeUpIdentifierGetsALastingOneAtLogin) {
  struct row {
    const char* identifier;
    bool assigned;
  };
  const row rows[] = {{"DFLT0123456789abcdef0123456789ab", true}, {"DEMO0123456789abcdef0123456789ab", false}};
  ServerProcess server(/*once=*/false);
  ASSERT_GT(server.port(), 0) << server.first_line();
  for (const row& r : rows) {
    SCOPED_TRACE(r.identifier);
    Client c(server.port());
    ASSERT_TRUE(c.connected());
    c.send_bytes(std::string("_Brack ") + r.identifier + " 0.988-w32-pl1\n");
    ASSERT_TRUE(c.read_until("By what name do you wish to be known? "));
    c.send_bytes("Aldric\n");
    ASSERT_TRUE(c.read_until(kDontEcho));
    c.send_bytes("secret\n");
    const auto login = c.read_until(kPrompt);
    ASSERT_TRUE(login) << c.buffer();
    std::smatch m;
    const bool found = std::regex_search(*login, m, std::regex(";suuid;([^;]*);euuid;"));
    EXPECT_EQ(found, r.assigned) << *login;
    if (!found) continue;
    EXPECT_TRUE(std::regex_match(m.str(1), std::regex("[0-9A-Za-z]{32}"))) << m.str(1);
    EXPECT_FALSE(m.str(1).starts_with("DFLT")) << "a lasting identifier, not another made-up one";
    EXPECT_LT(login->find(";elogin;"), size_t(m.position(0))) << "given once the player has logged in";
  }
}

TEST(DemoServer, PingCommandsAndSemicolons) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Brenna"));

  // The latency probe is answered with the event tag and nothing else.
  c.send_bytes("bkping\n");
  const auto pong = c.read_until(";eevent;");
  ASSERT_TRUE(pong) << c.buffer();
  EXPECT_EQ(*pong, ";sevent;bkpong;eevent;");
  EXPECT_EQ(c.drain(300ms), "");

  c.send_bytes("look\n");
  const auto look = c.read_until(kPrompt);
  ASSERT_TRUE(look);
  EXPECT_TRUE(has_colour(*look));
  EXPECT_TRUE(escapes_single_parameter(*look));
  EXPECT_NE(look->find("\x1b[0m"), std::string::npos);
  EXPECT_NE(look->find("Fresh bread;; cheap ale;; no"), std::string::npos) << *look;
  EXPECT_NE(look->find(";sareaname;Varnholm Town;eareaname;"), std::string::npos);

  c.send_bytes("say one;two; three\n");
  const auto said = c.read_until(kPrompt);
  ASSERT_TRUE(said);
  EXPECT_NE(said->find("one;;two;; three"), std::string::npos) << *said;
  EXPECT_TRUE(has_colour(*said));

  c.send_bytes("north\n");
  const auto walked = c.read_until(kPrompt);
  ASSERT_TRUE(walked);
  EXPECT_NE(walked->find("The North Gate"), std::string::npos) << *walked;

  c.send_bytes("quit\n");
  ASSERT_TRUE(c.read_until_eof());
  EXPECT_NE(c.buffer().find("Goodbye"), std::string::npos) << c.buffer();
  EXPECT_EQ(server.wait_exit(), std::optional<int>(0));
}

TEST(DemoServer, SurvivesHostileInput) {
  ServerProcess server(/*once=*/false);
  ASSERT_GT(server.port(), 0) << server.first_line();
  {
    // Disconnect in the middle of the split login tag.
    Client gone(server.port());
    gone.send_bytes(kIdent + "Ceri\nx\n");
    ASSERT_TRUE(gone.read_until(";slog"));
  }
  {
    // Disconnect before the identification line is complete.
    Client gone(server.port());
    gone.send_bytes("_Brack DF");
  }
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Dagny"));
  std::string junk;
  for (int i = 0; i < 20000; ++i) junk += static_cast<char>((i * 37) & 0xff);
  for (char& ch : junk)
    if (ch == '\n') ch = 'x';
  c.send_bytes(junk);  // one 20000-byte line of binary, cut by the server
  c.send_bytes("\n");
  c.send_bytes(std::string("say \x1b[31m\xff\xfe\x01") + '\0' + "zap\n");
  const auto noise = c.drain(500ms);
  EXPECT_TRUE(escapes_single_parameter(noise));
  EXPECT_EQ(noise.find('\xff'), std::string::npos) << "client bytes must not become telnet commands";
  c.send_bytes("bkping\n");
  const auto pong = c.read_until(";sevent;bkpong;eevent;");
  ASSERT_TRUE(pong) << "the server stopped answering: " << c.buffer();

  EXPECT_EQ(server.terminate(), std::optional<int>(0));
}

TEST(DemoServer, WalksTheTenKeypadDirections) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  const auto login = log_in(c, "Elin");
  ASSERT_TRUE(login);
  // The square has exits in all eight compass directions and up: mask 511,
  // five bits per character, "A" for 0.
  EXPECT_NE(login->find(";sdirs;on P`;edirs;"), std::string::npos);

  struct Step {
    const char* command;
    const char* room;
    const char* tag;  // a tag the answer must carry, or nullptr
  };
  // Every long and short form once, out and back from the square.
  const Step route[] = {
      // Baker's Corner: south 16 + southwest 32 + west 64 = 112.
      {"ne", "The Baker's Corner", ";sdirs;on DQ;edirs;"},
      {"southwest", "The Market Square", nullptr},
      {"nw", "The Old Graveyard", nullptr},
      {"southeast", "The Market Square", nullptr},
      {"se", "The Fishmarket", nullptr},
      {"northwest", "The Market Square", nullptr},
      {"sw", "The Ropewalk", nullptr},
      {"northeast", "The Market Square", nullptr},
      {"north", "The North Gate", nullptr},
      {"s", "The Market Square", nullptr},
      {"south", "The Riverside Wharf", nullptr},
      {"d", "A Damp Cellar", nullptr},
      {"up", "The Riverside Wharf", nullptr},
      {"n", "The Market Square", nullptr},
      {"east", "The Smithy", nullptr},
      {"w", "The Market Square", nullptr},
      {"west", "The Temple Garden", nullptr},
      {"e", "The Market Square", nullptr},
      // The watchtower's storm greets the visitor with a two-segment flash.
      {"u", "Atop the Watchtower", ";sevent;colorflash ffffff 000040 5 000000 8;eevent;"},
      {"down", "The Market Square", nullptr},
  };
  for (const Step& step : route) {
    SCOPED_TRACE(step.command);
    const auto got = ask(c, step.command);
    ASSERT_TRUE(got) << c.buffer();
    EXPECT_NE(got->find("You walk"), std::string::npos) << *got;
    EXPECT_NE(got->find(step.room), std::string::npos) << *got;
    if (step.tag) {
      EXPECT_NE(got->find(step.tag), std::string::npos) << *got;
    }
    const bool flash_expected = step.tag && std::string_view(step.tag).starts_with(";sevent;");
    EXPECT_EQ(got->find(";sevent;") != std::string::npos, flash_expected) << *got;
  }

  const auto blocked = ask(c, "down");
  ASSERT_TRUE(blocked);
  EXPECT_NE(blocked->find("cannot go that way"), std::string::npos) << *blocked;

  // Keypad 5: the rooms next door, and none further away.
  const auto scan = ask(c, "scan -bk");
  ASSERT_TRUE(scan);
  for (const char* next_door : {"The North Gate", "The Baker's Corner", "The Ropewalk",
                                "Atop the Watchtower"})
    EXPECT_NE(scan->find(next_door), std::string::npos) << next_door << " in " << *scan;
  EXPECT_EQ(scan->find("A Damp Cellar"), std::string::npos) << *scan;
  EXPECT_TRUE(escapes_single_parameter(*scan));
}

TEST(DemoServer, AnswersTheLinesTheClientSends) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Frey"));

  struct Case {
    std::string line;
    std::string expected;
    std::string unexpected;
  };
  const Case cases[] = {
      {"\x03", "[break]", "Huh?"},
      {"\x1a", "[abort]", "Huh?"},
      // The client drops its unsent output before a break, so the byte may
      // end the remains of a line; that line must not run.
      {"north\x03", "[break]", "You walk"},
      {"nor\x1a", "[abort]", "You walk"},
      {"f01", "You trigger alias f01.", "Huh?"},
      {"sf05", "You trigger alias sf05.", "Huh?"},
      {"cf12", "You trigger alias cf12.", "Huh?"},
      {"f13", "Huh?", "alias"},
      {"sf00", "Huh?", "alias"},
      // "help" is the short list, "help me" the long page: neither may
      // answer for the other.
      {"help", "Commands of the demo world", "walk north (n)"},
      {"help me", "walk north (n)", "Commands of the demo world"},
      {"version", "version " + std::string(demo::server_version), "Huh?"},
      {"update", "Your client (version 0.988-w32-pl1) is up to date.", "Huh?"},
      {"quit -check", "quit safely", "Goodbye"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.line));
    const auto got = ask(c, k.line);
    ASSERT_TRUE(got) << "no prompt after the answer: " << c.buffer();
    EXPECT_NE(got->find(k.expected), std::string::npos) << *got;
    EXPECT_EQ(got->find(k.unexpected), std::string::npos) << *got;
    EXPECT_TRUE(has_colour(*got)) << *got;
    EXPECT_TRUE(escapes_single_parameter(*got));
  }
  EXPECT_FALSE(c.eof()) << "quit -check must not log the player off";
}

TEST(DemoServer, TagCommandsSendExactlyTheirTag) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Gisla"));

  const std::pair<const char*, const char*> cases[] = {
      {"flash", ";sevent;colorflash 400000 000000 10;eevent;"},
      // Sent across two writes; read back whole.
      {"lightning", ";sevent;colorflash ffffff 000040 5 000000 8;eevent;"},
      {"event colorflash 000000 ffffff 3", ";sevent;colorflash 000000 ffffff 3;eevent;"},
      {"config main_window flash", ";sconfig;main_window flash;econfig;"},
      // The rest of the line goes as typed, blanks included.
      {"CONFIG automap  disable", ";sconfig;automap  disable;econfig;"},
      // A ";" would end the payload early: it is left out.
      {"config status;bar enable", ";sconfig;statusbar enable;econfig;"},
  };
  for (const auto& [line, tag] : cases) {
    SCOPED_TRACE(line);
    const auto got = ask(c, line);
    ASSERT_TRUE(got) << c.buffer();
    EXPECT_EQ(tags_besides_status(*got), std::vector<std::string>{tag}) << *got;
  }
  // Without arguments these explain themselves and send nothing.
  for (const char* bare : {"event", "config"}) {
    const auto got = ask(c, bare);
    ASSERT_TRUE(got);
    EXPECT_TRUE(tags_besides_status(*got).empty()) << *got;
    EXPECT_NE(got->find("Usage"), std::string::npos) << *got;
  }
}

TEST(DemoServer, ColourChartUsesEveryColourInThreeIntensities) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  const auto motd = log_in(c, "Hild");
  ASSERT_TRUE(motd);
  const auto colours = ask(c, "colours");
  const auto colors = ask(c, "colors");
  ASSERT_TRUE(colours && colors);
  for (const std::string* out : {&*motd, &*colours, &*colors}) {
    for (int colour = 31; colour <= 37; ++colour) {
      for (int intensity : {2, 0, 1}) {
        const std::string seq =
            "\x1b[" + std::to_string(intensity) + "m\x1b[" + std::to_string(colour) + "m";
        EXPECT_NE(out->find(seq), std::string::npos) << "missing intensity " << intensity
                                                      << " of colour " << colour;
      }
    }
    // The client ignores black, so text in it would take the colour before.
    EXPECT_EQ(out->find("\x1b[30m"), std::string::npos);
    EXPECT_TRUE(escapes_single_parameter(*out));
  }
}

TEST(DemoServer, LogoffSequenceEndsAtTheFirstForcedQuit) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Ingrid"));
  ASSERT_TRUE(ask(c, "n"));
  // What the client's Logoff button sends, in one go.
  c.send_bytes("\nrecall\nquit -f\nrecall\nquit -f\n");
  ASSERT_TRUE(c.read_until_eof()) << "the server did not close: " << c.buffer();
  const std::string& out = c.buffer();
  EXPECT_NE(out.find("pray"), std::string::npos) << out;
  EXPECT_NE(out.find("The Market Square"), std::string::npos) << out;
  // Nothing after the first forced quit is answered.
  EXPECT_EQ(out.find("already in the market square"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("Forced quit.\r\n\x1b[0m")) << out;
  EXPECT_EQ(server.wait_exit(), std::optional<int>(0));
}

// "crash" drops every player at once, the one who typed it too, and the
// world keeps listening for them to come back.
TEST(DemoServer, CrashDropsEveryConnectionAndKeepsListening) {
  ServerProcess server(/*once=*/false);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client a(server.port());
  Client b(server.port());
  ASSERT_TRUE(log_in(a, "Asa"));
  ASSERT_TRUE(log_in(b, "Bodil"));
  a.send_bytes("crash\n");
  ASSERT_TRUE(a.read_until_eof()) << "the one who typed it: " << a.buffer();
  EXPECT_NE(a.buffer().find("The world shudders and goes dark"), std::string::npos) << a.buffer();
  ASSERT_TRUE(b.read_until_eof()) << "everyone else: " << b.buffer();
  Client again(server.port());
  ASSERT_TRUE(again.connected());
  ASSERT_TRUE(log_in(again, "Asa")) << "the world is still there";
  EXPECT_TRUE(server.terminate().has_value());
}

TEST(DemoServer, WithoutAPortListensWhereTheWorldListExpectsIt) {
  child_process process({VARNHOLM_DEMO_SERVER});
  const std::string line = process.line_starting("", int(kTimeout.count()));
  // The port may be taken on a busy machine; then the server says so and
  // ends instead.
  if (line.empty()) GTEST_SKIP() << "port 4000 is in use here";
  EXPECT_EQ(line, "listening on 127.0.0.1:4000");
  process.terminate(int(kTimeout.count()));
}

// ---- the session's outgoing queue, without sockets -------------------------------

TEST(DemoSession, SplitTagsAreQueuedAsTimedPieces) {
  demo::World world;
  demo::Game game(world);
  demo::Session s(game);
  const auto t0 = demo::Clock::now();
  s.receive(kIdent + "Aldric\nsecret\n", t0);
  ASSERT_EQ(s.state(), demo::Session::State::playing);

  const auto& pieces = s.out().pieces();
  std::size_t split = pieces.size();
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    const std::string& b = pieces[i].bytes;
    if (b.size() >= 5 && b.compare(b.size() - 5, 5, ";slog") == 0) split = i;
  }
  ASSERT_LT(split + 1, pieces.size()) << "no piece ends in the middle of the login tag name";
  EXPECT_EQ(pieces[split + 1].bytes.rfind("in;Aldric;elogin;", 0), 0u);
  EXPECT_GE(pieces[split + 1].not_before - pieces[split].not_before, milliseconds(30));

  // Only the bytes up to the cut are due at once; the rest comes later.
  const std::string first = s.out().take_due(t0);
  EXPECT_TRUE(first.ends_with(";slog")) << first;
  EXPECT_EQ(s.out().take_due(t0 + 29ms), "");
  const std::string second = s.out().take_due(t0 + 30ms);
  EXPECT_EQ(second.rfind("in;Aldric;elogin;", 0), 0u) << second;
  EXPECT_TRUE(second.ends_with(";sarea")) << "the area tag is split after the room text";
  EXPECT_TRUE(s.out().take_due(t0 + 60ms).starts_with("name;Varnholm Town;eareaname;"));
  EXPECT_TRUE(s.out().empty());

  // The lightning's flash follows its announcement in a later write.
  const auto t1 = t0 + 1000ms;
  s.receive("lightning\n", t1);
  const std::string bolt = s.out().take_due(t1);
  EXPECT_TRUE(bolt.ends_with(";sev")) << bolt;
  EXPECT_EQ(s.out().take_due(t1 + 29ms), "");
  EXPECT_TRUE(s.out().take_due(t1 + 30ms).starts_with("ent;colorflash ffffff 000040 5 000000 8;eevent;"));

  // The login's map and the next one go whole, the third is cut inside its
  // payload; the halves still make one map.
  const auto t2 = t1 + 1000ms;
  s.receive("east\n", t2);
  const std::string second_map = s.out().take_due(t2 + 60ms);
  EXPECT_NE(second_map.find(";smap;B"), std::string::npos) << second_map;
  EXPECT_NE(second_map.find(";emap;"), std::string::npos) << second_map;
  const auto t3 = t2 + 1000ms;
  s.receive("west\n", t3);
  const std::string before_cut = s.out().take_due(t3);
  const auto open = before_cut.find(";smap;D");
  ASSERT_NE(open, std::string::npos) << before_cut;
  EXPECT_EQ(before_cut.find(";emap;"), std::string::npos) << "the third map should be cut";
  EXPECT_EQ(s.out().take_due(t3 + 29ms), "");
  const std::string after_cut = s.out().take_due(t3 + 30ms);
  const auto close = after_cut.find(";emap;");
  ASSERT_NE(close, std::string::npos) << after_cut;
  const std::string payload = before_cut.substr(open + 6) + after_cut.substr(0, close);
  demo::MapData map(world);
  EXPECT_EQ(payload, demo::map_payload(map, world.start_room(), demo::Dir::west));
}

// ---- the automap's payloads, read back with the client's own decoder -----------------

// The payload of the first map tag in a stretch of output.
std::optional<std::string> map_payload_in(const std::string& s) {
  const auto open = s.find(";smap;");
  if (open == std::string::npos) return std::nullopt;
  const auto close = s.find(";emap;", open);
  if (close == std::string::npos) return std::nullopt;
  return s.substr(open + 6, close - open - 6);
}

// Grid cell of a room seen from `centre`, or nothing when out of view.
std::optional<std::pair<int, int>> cell_of(const demo::MapData& map, demo::RoomId centre,
                                           demo::RoomId room) {
  const demo::Place c = map.room(centre).at, r = map.room(room).at;
  const int dx = r.x - c.x, dy = r.y - c.y;
  if (r.level != c.level || dx < -5 || dx > 5 || dy < -5 || dy > 5) return std::nullopt;
  return std::pair{map_centre + 2 * dx, map_centre + 2 * dy};
}

TEST(DemoMap, MapDataAgreesWithTheWorld) {
  demo::World world;
  EXPECT_EQ(demo::MapData(world).check(), "");
}

TEST(DemoMap, EveryRoomInViewIsWhereTheWorldPutsIt) {
  demo::World world;
  demo::MapData map(world);
  for (demo::RoomId centre = 0; centre < world.room_count(); ++centre) {
    SCOPED_TRACE(world.room(centre).name);
    const decoded_map got = decode_map(demo::map_payload(map, centre, std::nullopt));
    map_grid expected_rooms;
    for (demo::RoomId r = 0; r < world.room_count(); ++r) {
      const auto cell = cell_of(map, centre, r);
      if (!cell) continue;
      map_cell& e = expected_rooms.at(cell->first, cell->second);
      e.terrain = map.room(r).terrain;
      e.markers = map.markers(r);
      e.seed = map.seed(r);
    }
    for (int y = 1; y < map_cells; y += 2) {
      for (int x = 1; x < map_cells; x += 2) {
        map_cell room = got.grid.at(x, y);
        room.link = 0;
        ASSERT_EQ(room, expected_rooms.at(x, y)) << "room cell (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(got.move, map_move::none);
    EXPECT_FALSE(got.has_transition_code);
  }
}

TEST(DemoMap, NorthGateDecodesToItsWallsDoorsAndRoads) {
  demo::World world;
  demo::MapData map(world);
  constexpr demo::RoomId north_gate = 1;
  ASSERT_EQ(world.room(north_gate).name, "The North Gate");
  const map_grid grid = decode_map(demo::map_payload(map, north_gate, std::nullopt)).grid;

  // The gatehouse in the middle: stone, on the road.
  EXPECT_EQ(grid.at(11, 11).terrain, demo::terrain::stone);
  EXPECT_EQ(grid.at(11, 11).markers, map_marker::road);
  EXPECT_NE(grid.at(11, 11).seed, 0);

  struct Border {
    const char* what;
    int x, y;
    int32_t link;
  };
  const Border borders[] = {
      {"the open gate to the moor road", 11, 10, map_link::green_bar},
      {"the doorway south to the square", 11, 12, map_link::opening},
      {"the doorway east to the baker's", 12, 11, map_link::opening},
      {"the baker's back wall, nothing north of it", 13, 10, map_link::closed},
      {"open moor west of the road, nothing there", 10, 9, map_link::none},
      {"the smithy's east wall", 14, 13, map_link::closed},
      {"the salt store's barred door, east of the fishmarket", 14, 15, map_link::red_bar},
      {"the fishmarket and the river, without a way between", 13, 16, map_link::closed},
      {"the square and the wharf, one street", 11, 14, map_link::none},
  };
  for (const Border& b : borders) EXPECT_EQ(grid.at(b.x, b.y).link, b.link) << b.what;

  struct Corner {
    const char* what;
    int x, y;
    int32_t nwse, nesw;
  };
  const Corner corners[] = {
      // The lane from the square to the baker's; the gate and the smithy
      // are not joined.
      {"northeast of the square", 12, 12, map_link::closed, map_link::opening},
      // Open ground all round (no rooms on the other diagonal): no corner.
      {"the tower door on the diagonal", 12, 4, map_link::none, map_link::green_bar},
      {"the path to the standing stones", 10, 4, map_link::none, map_link::none},
      {"between the gate and the moor road", 12, 10, map_link::closed, map_link::closed},
  };
  for (const Corner& c : corners) {
    EXPECT_EQ(grid.nwse_kind(c.x, c.y), c.nwse) << c.what;
    EXPECT_EQ(grid.nesw_kind(c.x, c.y), c.nesw) << c.what;
  }

  struct Room {
    const char* what;
    int x, y;
    int32_t terrain, markers;
  };
  const Room rooms[] = {
      {"the market square, with the ladder up", 11, 13, demo::terrain::cobbles,
       map_marker::road | map_marker::exit_up},
      {"the wharf, with the trapdoor down", 11, 15, demo::terrain::planks,
       map_marker::road | map_marker::exit_down},
      {"the moor road", 11, 9, demo::terrain::heather, map_marker::road},
      {"the old tower's hall", 13, 3, demo::terrain::stone, map_marker::exit_up},
      {"the standing stones", 9, 3, demo::terrain::moor_grass, map_marker::special | map_marker::trail},
      {"the forest edge", 7, 11, demo::terrain::light_forest, map_marker::trail},
      {"the river", 13, 17, demo::terrain::river, 0},
      {"the ford", 11, 17, demo::terrain::ford, map_marker::road},
      {"the lake", 17, 19, demo::terrain::lake, 0},
  };
  for (const Room& r : rooms) {
    EXPECT_NE(grid.at(r.x, r.y).seed, 0) << r.what;
    EXPECT_EQ(grid.at(r.x, r.y).terrain, r.terrain) << r.what;
    EXPECT_EQ(grid.at(r.x, r.y).markers, r.markers) << r.what;
  }
  // Nothing north of the graveyard, and nothing five rooms south of the gate.
  EXPECT_EQ(grid.at(9, 9).seed, 0);
  for (int x = 1; x < map_cells; x += 2) EXPECT_EQ(grid.at(x, 21).seed, 0) << x;
}

TEST(DemoMap, MovementCodesFollowTheDirectionWalked) {
  demo::World world;
  demo::MapData map(world);
  const std::pair<demo::Dir, map_move> cases[] = {
      {demo::Dir::north, map_move::north},         {demo::Dir::east, map_move::east},
      {demo::Dir::south, map_move::south},         {demo::Dir::west, map_move::west},
      {demo::Dir::northeast, map_move::northeast}, {demo::Dir::southeast, map_move::southeast},
      {demo::Dir::southwest, map_move::southwest}, {demo::Dir::northwest, map_move::northwest},
  };
  for (const auto& [dir, move] : cases) {
    SCOPED_TRACE(std::string(demo::dir_name(dir)));
    EXPECT_EQ(decode_map(demo::map_payload(map, 0, dir)).move, move);
    // The wall bump uses the same numbering.
    EXPECT_EQ(demo::bump_index(dir).value_or(-1), static_cast<int>(move));
  }
  // Climbing shows the other storey without sliding, growing up and
  // shrinking down; the watchtower's map shows its own storey only.
  const decoded_map up = decode_map(demo::map_payload(map, 5, demo::Dir::up));
  EXPECT_EQ(up.move, map_move::none);
  EXPECT_EQ(up.transition_step, 1);
  EXPECT_EQ(up.grid.at(11, 11).markers, map_marker::exit_down);
  for (const auto& [x, y] : {std::pair{11, 13}, std::pair{13, 11}, std::pair{11, 9}})
    EXPECT_EQ(up.grid.at(x, y).seed, 0) << "a ground-floor room at " << x << ", " << y;
  EXPECT_EQ(decode_map(demo::map_payload(map, 0, demo::Dir::down)).transition_step, 9);
}

TEST(DemoMap, WalkingSendsMapsAndBumpingSendsWalkfail) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  const auto login = log_in(c, "Jorunn");
  ASSERT_TRUE(login);
  // Logging in is no walk: the map is shown without sliding.
  const auto first = map_payload_in(*login);
  ASSERT_TRUE(first) << *login;
  EXPECT_EQ(decode_map(*first).move, map_move::none);
  EXPECT_EQ(decode_map(*first).grid.at(11, 11).terrain, demo::terrain::cobbles);

  // East to the smithy: the map slides in from the east, before the area
  // name and the exits.
  const auto east = ask(c, "e");
  ASSERT_TRUE(east) << c.buffer();
  const auto payload = map_payload_in(*east);
  ASSERT_TRUE(payload) << *east;
  const decoded_map smithy = decode_map(*payload);
  EXPECT_EQ(smithy.move, map_move::east);
  EXPECT_EQ(smithy.grid.at(11, 11).terrain, demo::terrain::soot);
  EXPECT_EQ(smithy.grid.at(12, 11).link, map_link::closed);  // nothing east of the smithy
  const auto map_at = east->find(";smap;");
  EXPECT_LT(map_at, east->find(";sdirs;"));
  EXPECT_LT(map_at, east->find(";sareaname;"));

  struct Bump {
    const char* command;
    const char* walkfail;  // the whole tag, or nullptr for none
    const char* text;
  };
  const Bump bumps[] = {
      {"east", ";swalkfail;1;ewalkfail;", "cannot go that way"},
      {"ne", ";swalkfail;4;ewalkfail;", "cannot go that way"},
      {"s", nullptr, nullptr},  // to the fishmarket
      {"e", ";swalkfail;1;ewalkfail;", "barred"},
      {"nw", nullptr, nullptr},  // back to the square
      {"down", nullptr, "cannot go that way"},  // no wall to bump into
  };
  for (const Bump& b : bumps) {
    SCOPED_TRACE(b.command);
    const auto got = ask(c, b.command);
    ASSERT_TRUE(got) << c.buffer();
    if (!b.text) {
      EXPECT_TRUE(map_payload_in(*got)) << *got;
      continue;
    }
    EXPECT_NE(got->find(b.text), std::string::npos) << *got;
    const std::vector<std::string> expected =
        b.walkfail ? std::vector<std::string>{b.walkfail} : std::vector<std::string>{};
    EXPECT_EQ(tags_besides_status(*got), expected) << "a failed step sends no map";
  }
}

TEST(DemoMap, FightSendsCombatThenNcombat) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Katla"));
  const auto fight = ask(c, "fight");
  ASSERT_TRUE(fight) << c.buffer();
  // The enemy's bar falls with the blows and goes when the fight ends.
  EXPECT_EQ(tags_besides_status(*fight),
            (std::vector<std::string>{";tcombat;", ";senemyhp;100 a straw training dummy;eenemyhp;",
                                      ";ssound;hit 1;esound;", ";senemyhp;55 a straw training dummy;eenemyhp;",
                                      ";ssound;hit 1;esound;", ";senemyhp;18 a straw training dummy;eenemyhp;",
                                      ";senemyhp;0 a straw training dummy;eenemyhp;", ";senemyhp;;eenemyhp;",
                                      ";tncombat;"}))
      << *fight;
  const std::string during =
      fight->substr(fight->find(";tcombat;"), fight->find(";tncombat;") - fight->find(";tcombat;"));
  EXPECT_NE(during.find("You hit"), std::string::npos) << during;
  EXPECT_TRUE(has_colour(during)) << during;
  EXPECT_TRUE(escapes_single_parameter(*fight));
}

// ---- the status panels and buttons, read back with the client's own readers ----------

// The payloads of every tag `name` in a stretch of output, in order.
std::vector<std::string> payloads_of(const std::string& s, const std::string& name) {
  std::vector<std::string> out;
  const std::string open = ";s" + name + ";", close = ";e" + name + ";";
  for (const std::string& t : tags_in(s))
    if (t.starts_with(open) && t.ends_with(close))
      out.push_back(t.substr(open.size(), t.size() - open.size() - close.size()));
  return out;
}

std::string last_payload(const std::string& s, const std::string& name) {
  const auto all = payloads_of(s, name);
  return all.empty() ? std::string("(none)") : all.back();
}

TEST(DemoPanels, LoginFillsEveryPanel) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  const auto login = log_in(c, "Liv");
  ASSERT_TRUE(login);
  status_display_model status;
  EXPECT_TRUE(status.read_hp(last_payload(*login, "hp")));
  EXPECT_EQ(status.points(), (point_values{120, 120, 80, 80, 100, 100}));
  status.read_xpp(last_payload(*login, "xpp"));
  EXPECT_EQ(status.experience()[0], 350);
  const auto sky = read_skystate(last_payload(*login, "skystate"));
  ASSERT_TRUE(sky);
  EXPECT_EQ(sky->sky, (sky_state{true, true, false, 0, 390}));
  EXPECT_EQ(sky->time_text, "6:30 am");
  EXPECT_TRUE(glow_for(sky->sky.minute, 0)) << "the player arrives at dawn";
  EXPECT_EQ(last_payload(*login, "icons"), "00000");
  // All eight function keys are described, the hint buttons fit the square.
  for (int key = 1; key <= 8; ++key) {
    const auto d = read_fkey(last_payload(*login, "bf" + std::to_string(key)));
    ASSERT_TRUE(d) << key;
    EXPECT_FALSE(d->empty());
  }
  EXPECT_EQ(read_fkey(last_payload(*login, "bf3")), "Pick a fight");
  EXPECT_EQ(read_hint(last_payload(*login, "b1")), (hint_definition{"Read the sign", "read sign"}));
  EXPECT_EQ(read_hint(last_payload(*login, "b12")), (hint_definition{"Wait an hour", "wait"}));
  EXPECT_LT(login->find(";tbclear;"), login->find(";sb1;"));
  EXPECT_EQ(payloads_of(*login, "group").size(), 0u) << "no group yet";
}

TEST(DemoPanels, TheSkyTurnsThroughADayAndDependsOnTheRoom) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Mord"));
  bool dawn = false, day = false, dusk = false, night = false;
  int previous = 390;
  for (int hour = 0; hour < 24; ++hour) {
    const auto got = ask(c, "wait");
    ASSERT_TRUE(got) << c.buffer();
    const auto sky = read_skystate(last_payload(*got, "skystate"));
    ASSERT_TRUE(sky) << *got;
    EXPECT_EQ((sky->sky.minute - previous + 1440) % 1440, 60) << "an hour per wait";
    previous = sky->sky.minute;
    const int m = sky->sky.minute, g = day_brightness(m, false);
    dawn |= m >= 330 && m < 480;
    day |= g == 255;
    dusk |= m >= 1050 && m < 1230;
    night |= g == 0 && moon_x(1440, m) < 1440;  // dark, and the moon up
  }
  EXPECT_TRUE(dawn && day && dusk && night);

  struct room_sky {
    const char* command;
    const char* flags;  // outdoors, visible, overcast
  };
  const room_sky steps[] = {
      {"weather", "111"},  // clouds over the square
      {"e", "011"},        // the smithy's window
      {"weather", "010"},
      {"w", "110"},
      {"s", "110"},        // the wharf
      {"d", "000"},        // the cellar: no sky
      {"u", "110"},
  };
  for (const auto& step : steps) {
    const auto got = ask(c, step.command);
    ASSERT_TRUE(got) << c.buffer();
    EXPECT_EQ(last_payload(*got, "skystate").substr(0, 3), step.flags) << step.command;
  }
}

TEST(DemoPanels, FightHurtsAndTeaches) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Njal"));
  for (const char* walk : {"n", "n"}) ASSERT_TRUE(ask(c, walk));  // out on the moor
  const auto fight = ask(c, "fight");
  ASSERT_TRUE(fight) << c.buffer();
  status_display_model status;
  const status_parts all{true, true, true};
  const auto enemies = payloads_of(*fight, "enemyhp");
  ASSERT_EQ(enemies.size(), 5u) << *fight;
  status.read_enemyhp(enemies[1], all);
  EXPECT_EQ(status.enemy_name(), "a moor wolf");
  EXPECT_EQ(status.enemy_percent(), 55);
  EXPECT_EQ(enemies.back(), "");
  // The blow shows in the hit points during the fight, before it ends.
  const auto hp_during = fight->find(";shp;98 120");
  EXPECT_NE(hp_during, std::string::npos) << *fight;
  EXPECT_LT(hp_during, fight->find(";tncombat;"));
  status.read_xpp(last_payload(*fight, "xpp"));
  EXPECT_EQ(status.experience(), (std::array<int, 8>{480, 165, 0, 0, 0, 0, 0, 0}));
}

TEST(DemoPanels, GroupFormsAndChanges) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Olaf"));
  for (size_t joined = 1; joined <= 4; ++joined) {
    const auto got = ask(c, "recruit");
    ASSERT_TRUE(got) << c.buffer();
    const auto group = read_group(last_payload(*got, "group"));
    ASSERT_TRUE(group) << *got;
    ASSERT_EQ(group->size(), joined + 1) << "the player and the companions";
    EXPECT_EQ(group->front().name, "Olaf");
  }
  const auto full = ask(c, "fight");
  ASSERT_TRUE(full);
  const auto group = read_group(last_payload(*full, "group"));
  ASSERT_TRUE(group);
  EXPECT_EQ((*group)[3].kind, 1);
  EXPECT_EQ((*group)[3].name, "a tame raven");
  EXPECT_EQ((*group)[4].kind, 2);
  EXPECT_LT((*group)[1].hp, (*group)[1].max_hp) << "the guard took a blow too";
  const auto quiet = ask(c, "look");
  ASSERT_TRUE(quiet);
  EXPECT_EQ(payloads_of(*quiet, "group").size(), 1u) << "recovering changes the group";
  const auto gone = ask(c, "disband");
  ASSERT_TRUE(gone);
  EXPECT_EQ(payloads_of(*gone, "group"), std::vector<std::string>{""});
  EXPECT_EQ(read_group(""), std::nullopt) << "an empty group hides the panel";
  const auto after = ask(c, "look");
  ASSERT_TRUE(after);
  EXPECT_TRUE(payloads_of(*after, "group").empty());
}

TEST(DemoPanels, IconsComeAndGo) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Ragna"));
  struct icon_step {
    const char* command;
    const char* icons;  // nullptr: unchanged, so not sent
  };
  const icon_step steps[] = {
      {"remove", "10000"}, {"sleep", "11000"}, {"look", nullptr}, {"wake", "10000"},
      {"wield", "00000"},  {"cast burning hands", "00100"}, {"cast shock", "00110"},
      {"look", nullptr},   {"look", nullptr},   {"look", nullptr},
      {"look", "00010"},   // burning hands lasts six commands, its casting included
      {"look", "00000"},
  };
  for (const auto& step : steps) {
    const auto got = ask(c, step.command);
    ASSERT_TRUE(got) << c.buffer();
    const auto icons = payloads_of(*got, "icons");
    if (!step.icons) {
      EXPECT_TRUE(icons.empty()) << step.command << ": " << *got;
      continue;
    }
    ASSERT_EQ(icons.size(), 1u) << step.command;
    EXPECT_EQ(icons[0], step.icons) << step.command;
  }
}

TEST(DemoPanels, HintsAndExitsFollowTheRoom) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Sigrid"));
  const auto sign = ask(c, "read sign");
  ASSERT_TRUE(sign);
  EXPECT_NE(sign->find("chalked sign"), std::string::npos) << *sign;

  demo::World world;
  // North through the gate to the high moor, then the button's own command.
  struct walk_step {
    const char* command;
    demo::RoomId room;
    const char* first_hint;  // label of b1, or "" for none
  };
  const walk_step steps[] = {
      {"n", 1, "Out to the moor"}, {"n", 11, ""}, {"n", 12, ""}, {"n", 13, "Enter the tower"},
      {"northeast", 16, "Climb the steps"}, {"sw", 13, "Enter the tower"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    const auto got = ask(c, step.command);
    ASSERT_TRUE(got) << c.buffer();
    // The keypad lights exactly the room's exits.
    const auto dirs = read_dirs(last_payload(*got, "dirs"));
    EXPECT_EQ(dirs.enable, true);
    EXPECT_EQ(dirs.exit_mask, world.exit_mask(step.room));
    EXPECT_LT(got->find(";tbclear;"), got->find(";sb12;"));
    const std::string b1 = last_payload(*got, "b1");
    if (*step.first_hint) {
      EXPECT_EQ(read_hint(b1).label, step.first_hint);
    } else {
      EXPECT_EQ(b1, "(none)");
    }
  }
}

TEST(DemoPanels, FunctionKeysDoWhatTheySay) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  ASSERT_TRUE(log_in(c, "Thora"));
  const auto fight = ask(c, "f03");
  ASSERT_TRUE(fight);
  EXPECT_NE(fight->find("You trigger alias f03."), std::string::npos);
  EXPECT_NE(fight->find(";tcombat;"), std::string::npos) << *fight;
  const auto wait = ask(c, "f06");
  ASSERT_TRUE(wait);
  EXPECT_NE(wait->find("You wait."), std::string::npos) << *wait;
  const auto shifted = ask(c, "sf03");
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->find(";tcombat;"), std::string::npos) << "only the plain keys have buttons";
}

}  // namespace

// ---- sound and votes ---------------------------------------------------------------

namespace {

std::vector<std::string> sound_tags(const std::string& s) {
  std::vector<std::string> out;
  for (std::string& t : tags_in(s))
    if (t.starts_with(";ssound;")) out.push_back(std::move(t));
  return out;
}

}  // namespace

TEST(DemoSound, LoginPreloadsTheEffectsAndSetsTheVoteMenu) {
  ServerProcess server(/*once=*/true);
  ASSERT_GT(server.port(), 0) << server.first_line();
  Client c(server.port());
  const auto login = log_in(c, "Sigrun");
  ASSERT_TRUE(login);
  EXPECT_EQ(sound_tags(*login), (std::vector<std::string>{";ssound;steps 1 preload;esound;",
                                                          ";ssound;door 1 preload;esound;",
                                                          ";ssound;hit 1 preload;esound;",
                                                          ";ssound;town/bell 1 preload;esound;"}));
  // The vote page is on the demo's own web site; entry 1 replaces the menu.
  const std::string& site = server.web_site();
  ASSERT_TRUE(site.starts_with("http://127.0.0.1:")) << site;
  EXPECT_NE(login->find(";svotemenu1;Varnholm Demo Vote\n" + site + "/vote;evotemenu1;"), std::string::npos) << *login;
  EXPECT_NE(login->find(";svotemenu2;Top Mud Sites\n"), std::string::npos);

  // A step away is heard, and the bell rings on the way back into the square.
  const auto east = ask(c, "e");
  ASSERT_TRUE(east) << c.buffer();
  const auto step = sound_tags(*east);
  ASSERT_EQ(step.size(), 1u) << *east;
  EXPECT_TRUE(step[0] == ";ssound;steps 1;esound;" || step[0] == ";ssound;door 1;esound;") << step[0];
  // Walking into a wall sends no sound: the client makes that one itself.
  const auto bump = ask(c, "e");
  ASSERT_TRUE(bump) << c.buffer();
  EXPECT_NE(bump->find(";swalkfail;"), std::string::npos) << *bump;
  EXPECT_TRUE(sound_tags(*bump).empty()) << *bump;
  const auto back = ask(c, "w");
  ASSERT_TRUE(back) << c.buffer();
  EXPECT_NE(back->find(";ssound;town/bell 1;esound;"), std::string::npos) << *back;
}

TEST(DemoWeb, ServesTheSoundPackAndNothingElse) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("varnholm-demo-web-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "soundpack" / "town");
  std::ofstream(root / "soundpack" / "door.ogg", std::ios::binary) << "DOOR";
  std::ofstream(root / "soundpack" / "town" / "bell.ogg", std::ios::binary) << "BELL";
  std::ofstream(root / "secret.txt") << "SECRET";
  struct web_case {
    const char* request;
    const char* status;
    const char* body;  // the answer ends with it; nullptr: not checked
  };
  const web_case cases[] = {
      {"GET /soundpack/door.ogg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.0 200 OK\r\n", "\r\n\r\nDOOR"},
      {"GET /soundpack/town/bell.ogg HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\n", "\r\n\r\nBELL"},
      {"GET /vote HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\n", "</html>\n"},
      {"GET /soundpack/missing.ogg HTTP/1.0\r\n\r\n", "HTTP/1.0 404 ", nullptr},
      {"GET /secret.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 404 ", nullptr},
      {"GET /soundpack/../secret.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 404 ", nullptr},
      {"GET /soundpack/town/../door.ogg HTTP/1.0\r\n\r\n", "HTTP/1.0 404 ", nullptr},
      {"GET /soundpack//door.ogg HTTP/1.0\r\n\r\n", "HTTP/1.0 404 ", nullptr},
      {"GET /soundpack/door.ogg%00 HTTP/1.0\r\n\r\n", "HTTP/1.0 404 ", nullptr},
      {"GET //etc/passwd HTTP/1.0\r\n\r\n", "HTTP/1.0 404 ", nullptr},
      {"POST /soundpack/door.ogg HTTP/1.0\r\n\r\n", "HTTP/1.0 405 ", nullptr},
      {"hello\r\n\r\n", "HTTP/1.0 400 ", nullptr},
  };
  for (const web_case& w : cases) {
    SCOPED_TRACE(w.request);
    const std::string got = demo::web_answer(w.request, root.string());
    EXPECT_TRUE(got.starts_with(w.status)) << got;
    if (w.body) {
      EXPECT_TRUE(got.ends_with(w.body)) << got;
    }
  }
  std::filesystem::remove_all(root);
}

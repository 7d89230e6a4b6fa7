// The program's arguments: options, addresses and what is wrong with them;
// and the executable itself, run without a display.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using act = command_line::action;

TEST(CommandLine, OptionsAndAddresses) {
  struct row {
    std::vector<std::string> args;
    act what;
    std::string host;
    int port;
    bool tls;
  };
  const row rows[] = {
      {{}, act::run, "", 0, false},
      {{"game.example.org"}, act::run, "game.example.org", 23, false},
      {{"127.0.0.1:4000"}, act::run, "127.0.0.1", 4000, false},
      {{"telnet://game.example.org:4000"}, act::run, "game.example.org", 4000, false},
      {{"telnet://game.example.org:4000/"}, act::run, "game.example.org", 4000, false},
      {{"telnet://game.example.org"}, act::run, "game.example.org", 23, false},
      {{"tls://game.example.org:4443"}, act::run, "game.example.org", 4443, true},
      {{"--", "host"}, act::run, "host", 23, false},
      {{"--help"}, act::help, "", 0, false},
      {{"-h"}, act::help, "", 0, false},
      {{"--version"}, act::version, "", 0, false},
      {{"host", "--version"}, act::version, "", 0, false},
      {{"--bogus"}, act::error, "", 0, false},
      {{"--bogus", "--help"}, act::help, "", 0, false},
      {{"host:0"}, act::error, "", 0, false},
      {{"host:65536"}, act::error, "", 0, false},
      {{"host:99999999999"}, act::error, "", 0, false},
      {{"host:"}, act::error, "", 0, false},
      {{"host:23x"}, act::error, "", 0, false},
      {{":23"}, act::error, "", 0, false},
      {{""}, act::error, "", 0, false},
      {{"telnet://"}, act::error, "", 0, false},
      {{"http://host"}, act::error, "", 0, false},
      {{"ho st"}, act::error, "", 0, false},
      {{"one", "two"}, act::error, "", 0, false},
  };
  // The port and TLS columns are only checked for rows whose host is non-empty.
  for (const row& r : rows) {
    std::string shown;
    // Brackets make an empty argument visible as "[]" in a failure message.
    for (const std::string& a : r.args) shown += "[" + a + "]";
    const command_line got = parse_command_line(r.args);
    EXPECT_EQ(got.what, r.what) << shown;
    // Every error must carry a message and must not also report a server.
    if (r.what == act::error) {
      EXPECT_FALSE(got.error.empty()) << shown;
      EXPECT_FALSE(got.server) << shown;
    }
    // An empty host means no connection is expected; the server checks below are skipped for these
    // rows.
    if (r.host.empty()) {
      if (r.what != act::error) {
        EXPECT_FALSE(got.server) << shown;
      }
      continue;
    }
    // ASSERT stops this row before the dereferences below when no server came back.
    ASSERT_TRUE(got.server) << shown;
    EXPECT_EQ(got.server->host, r.host) << shown;
    EXPECT_EQ(got.server->port, r.port) << shown;
    EXPECT_EQ(got.server->tls, r.tls) << shown;
  }
}

// An unknown option asks for the usage text; a bad address does not, and its message names the
// fault instead: the port range for 70000, "no host" for ":23".
TEST(CommandLine, UnknownOptionsShowTheUsageBadAddressesTheirFault) {
  EXPECT_TRUE(parse_command_line({"--bogus"}).show_usage);
  const command_line port = parse_command_line({"host:70000"});
  EXPECT_FALSE(port.show_usage);
  EXPECT_NE(port.error.find("1 to 65535"), std::string::npos) << port.error;
  EXPECT_NE(parse_command_line({":23"}).error.find("no host"), std::string::npos);
}

// The built program, run with no display at all.
struct run_result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built client through the shell with both display variables unset, reading stdout
// through the pipe and stderr from a temporary file. The arguments are pasted into the command as
// they stand. Status stays -1 if the pipe cannot be opened or the program did not exit normally.
run_result run_client(const std::string& args) {
  const std::string err_file = testing::TempDir() + "varnholm-command-line-stderr";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(VARNHOLM_CLIENT) + " " + args +
                              " 2>" + err_file;
  run_result r;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  // Reads until fread returns 0 at the end of the program's output.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  // pclose waits for the program to end, so the stderr file is complete before it is read below.
  const int status = ::pclose(p);
  // A program killed by a signal has no exit code and reports -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (std::FILE* e = std::fopen(err_file.c_str(), "rb")) {
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, e)) > 0;) r.err.append(buffer, n);
    std::fclose(e);
  }
  std::remove(err_file.c_str());
  return r;
}

// Help and version exit 0; an unknown option or a bad port exits 2 with its message on stderr.
TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
  const run_result help = run_client("--help");
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 only matches at the start, so the output must begin with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: varnholm ", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  const run_result version = run_client("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("Varnholm ") + VARNHOLM_CLIENT_VERSION + "\n");

  const run_result bogus = run_client("--bogus");
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.out, "");
  EXPECT_NE(bogus.err.find("unknown option '--bogus'"), std::string::npos) << bogus.err;
  EXPECT_NE(bogus.err.find("Usage: varnholm "), std::string::npos) << bogus.err;

  const run_result port = run_client("telnet://127.0.0.1:70000");
  EXPECT_EQ(port.status, 2);
  EXPECT_NE(port.err.find("1 to 65535"), std::string::npos) << port.err;
}

}  // namespace

// The program's arguments: `varnholm [--help] [--version] [address]`, the
// address as "host", "host:port", "telnet://host:port" (what a telnet link
// hands over) or "tls://host:port".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/environment.h"

struct command_line {
  enum class action { run, help, version, error };
  action what = action::run;
  // The server to connect to instead of the environment's.
  std::optional<host_address> server;
  // What went wrong, for the standard error stream.
  std::string error;
  // The usage goes with the error (an unknown option).
  bool show_usage = false;
};

// `args` without the program's name. The first of --help and --version
// wins; anything wrong is an error.
command_line parse_command_line(const std::vector<std::string>& args);

// An address from the command line; nothing when it is none, with `error`
// saying why (an empty host, a port out of range, a scheme we do not speak).
std::optional<host_address> parse_server_argument(std::string_view text, std::string& error);

std::string usage_text(std::string_view program);

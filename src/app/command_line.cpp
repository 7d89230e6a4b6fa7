/*
 * Turns the program's arguments into a command_line: run with an optional server address, help,
 * version, or an error with its message. parse_command_line sends the single non-option argument
 * through parse_server_argument. That function checks the scheme, host and port itself, then
 * passes the whole original text to parse_host_address and sets the resulting port to the checked
 * value. usage_text builds the help text.
 */
#include "app/command_line.h"

namespace {

constexpr int default_port = 23;

}  // namespace

std::optional<host_address> parse_server_argument(std::string_view text, std::string& error) {
  const std::string given(text);
  std::string_view rest = text;
  // The scheme is optional. Anything other than telnet or tls before "://" is refused.
  if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    const std::string_view name = rest.substr(0, scheme);
    if (name != "telnet" && name != "tls") {
      error = "'" + given + "': only telnet:// and tls:// addresses are understood";
      return std::nullopt;
    }
    rest.remove_prefix(scheme + 3);
  }
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // With no colon, substr(0, npos) keeps the whole rest as the host and the port stays 23.
  // "a:b:4000" gives the host "a:b", which the loop below refuses.
  const size_t colon = rest.rfind(':');
  const std::string_view host = rest.substr(0, colon);
  if (host.empty()) {
    error = "'" + given + "': no host name";
    return std::nullopt;
  }
  for (char c : host) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == '/' || c == ':' || c == 0x7f) {
      error = "'" + given + "': not a host name";
      return std::nullopt;
    }
  }
  int port = default_port;
  if (colon != std::string_view::npos) {
    const std::string_view digits = rest.substr(colon + 1);
    long value = 0;
    // Empty, longer than five, or non-digit text fails. "65536" passes the length check but not
    // the range, and "0" fails the range too.
    bool ok = !digits.empty() && digits.size() <= 5;
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      else value = value * 10 + (c - '0');
    }
    if (!ok || value < 1 || value > 65535) {
      error = "'" + given + "': the port must be a number from 1 to 65535";
      return std::nullopt;
    }
    port = int(value);
  }
  // The one reading of an address the rest of the client knows.
  host_address a = parse_host_address(given);
  a.port = port;
  return a;
}

command_line parse_command_line(const std::vector<std::string>& args) {
  command_line out;
  bool options = true;
  for (const std::string& arg : args) {
    // After "--", an argument such as "-x" is read as an address.
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // A lone "-" is not an option and is parsed as an address.
    if (options && arg.size() > 1 && arg[0] == '-') {
      // Returning here discards any earlier error, so help or version wins wherever it appears.
      if (arg == "--help" || arg == "-h") return {command_line::action::help, std::nullopt, {}, false};
      if (arg == "--version") return {command_line::action::version, std::nullopt, {}, false};
      if (out.what != command_line::action::error) out.error = "unknown option '" + arg + "'";
      out.what = command_line::action::error;
      out.show_usage = true;
      continue;
    }
    // After an error, further addresses are skipped, but options are still checked.
    if (out.what == command_line::action::error) continue;
    if (out.server) {
      out.what = command_line::action::error;
      out.error = "only one server address can be given";
      out.show_usage = true;
      continue;
    }
    std::string error;
    out.server = parse_server_argument(arg, error);
    if (!out.server) {
      out.what = command_line::action::error;
      out.error = error;
    }
  }
  if (out.what == command_line::action::error) out.server.reset();
  return out;
}

std::string usage_text(std::string_view program) {
  const std::string p(program);
  return "Usage: " + p + " [OPTION] [ADDRESS]\n"
         "Play the online text game Varnholm.\n"
         "\n"
         "ADDRESS is the game server to connect to: host, host:port,\n"
         "telnet://host:port or tls://host:port (encrypted). Without one the\n"
         "client connects to $VARNHOLM_SERVER, or to the game's own server.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n";
}

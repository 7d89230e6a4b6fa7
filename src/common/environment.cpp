/*
 * Works out server addresses, the web site URL and the configuration directory from environment
 * variables, with built-in fallbacks. parse_host_address splits off an optional scheme, then the
 * host and port. from_env fills whatever the variable left empty with the default host and port.
 * Only a scheme of exactly "tls" turns tls on.
 */
#include "common/environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/words.h"

namespace {

constexpr const char* default_game_host = "game.varnholm.net";
constexpr const char* default_web_host = "www.varnholm.net";
constexpr const char* default_info_host = "info.varnholm.net";
constexpr int default_game_port = 23;
constexpr int default_http_port = 80;

// An unset variable reads as an empty string, so it falls back just as an empty one does.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

host_address from_env(const char* name, const char* fallback_host, int fallback_port) {
  host_address a = parse_host_address(env(name));
  if (a.host.empty()) a.host = fallback_host;
  if (a.port <= 0) a.port = fallback_port;
  return a;
}

}  // namespace

host_address parse_host_address(const std::string& full) {
  host_address a;
  const size_t scheme = full.find("://");
  std::string text = scheme == std::string::npos ? full : full.substr(scheme + 3);
  if (scheme != std::string::npos) a.tls = full.compare(0, scheme, "tls") == 0;
  while (!text.empty() && text.back() == '/') text.pop_back();
  // rfind takes the last colon, so only the text after it is read as the port.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    a.host = text;
    return a;
  }
  a.host = text.substr(0, colon);
  const int port = leading_number(std::string_view(text).substr(colon + 1));
  // A port outside 1..65535 becomes 0, which from_env replaces with the default.
  a.port = (port > 0 && port < 65536) ? port : 0;
  return a;
}

bool is_game_host(const std::string& host) {
  std::string lower;
  // ASCII-only lowercasing before the comparison with the default game host.
  for (const char c : host) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == default_game_host;
}

host_address game_server_address() { return from_env("VARNHOLM_SERVER", default_game_host, default_game_port); }
host_address web_site_address() { return from_env("VARNHOLM_WEB", default_web_host, default_http_port); }
std::string web_site_url() {
  std::string url = env("VARNHOLM_WEB");
  if (url.empty()) url = default_web_host;
  // Unlike the host addresses, the URL defaults to https and keeps any path. Trailing slashes are
  // trimmed, but never the last character.
  if (url.find("://") == std::string::npos) url = "https://" + url;
  while (url.size() > 1 && url.back() == '/') url.pop_back();
  return url;
}

host_address info_server_address() { return from_env("VARNHOLM_INFO", default_info_host, default_http_port); }

std::string http_base(const host_address& a) {
  std::string s = "http://" + a.host;
  // The port is written only when it is set and differs from 80.
  if (a.port > 0 && a.port != default_http_port) s += ":" + std::to_string(a.port);
  return s;
}

std::optional<std::string> config_directory(const std::string& stored_config_dir) {
  std::string dir = stored_config_dir;
  if (dir.empty()) {
    std::string base = env("XDG_CONFIG_HOME");
    if (base.empty()) {
      const std::string home = env("HOME");
      if (home.empty()) return std::nullopt;
      base = home + "/.config";
    }
    dir = base + "/Varnholm";
  }
  std::error_code ec;
  // Without a stored directory, the base is XDG_CONFIG_HOME, or else HOME/.config; with neither
  // set the result is nullopt. A failure to create the directory is caught in ec and ignored, and
  // the path is returned either way.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

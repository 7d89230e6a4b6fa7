// Where the client finds its peers and keeps its files on this platform.
#pragma once

#include <optional>
#include <string>

struct host_address {
  std::string host;
  int port = 0;      // 0: the caller's default
  bool tls = false;  // "tls://" in front: the connection is to be encrypted
};

// "host" or "host:port", optionally after "scheme://" ("tls://" sets `tls`;
// any other scheme, "telnet://" among them, is plain); an empty or
// malformed port leaves port at 0. A trailing "/" is ignored.
host_address parse_host_address(const std::string& text);

// The game server: VARNHOLM_SERVER (host or host:port) overrides the built-in
// host; the port stays 23 unless the variable names one.
host_address game_server_address();
// Whether a host is the game's own (the built-in host, whatever
// VARNHOLM_SERVER says).
bool is_game_host(const std::string& host);
// The game's web site (sound downloads, web pages): VARNHOLM_WEB overrides.
host_address web_site_address();
// The web site as a URL base without a trailing "/": VARNHOLM_WEB as given
// when it names a scheme ("http://127.0.0.1:8080"), else https in front of
// it or of the built-in host.
std::string web_site_url();
// The information server: VARNHOLM_INFO (host or host:port) overrides.
host_address info_server_address();

// "http://host[:port]" of a web address, for building page and download URLs.
std::string http_base(const host_address& a);

// The configuration directory: a stored directory wins; otherwise
// $XDG_CONFIG_HOME/Varnholm, with ~/.config when XDG_CONFIG_HOME is unset or
// empty. Nothing when neither that nor HOME is known. The directory (and its
// parents) is created when missing; creation errors are ignored, like every
// later write into it fails quietly.
std::optional<std::string> config_directory(const std::string& stored_config_dir);

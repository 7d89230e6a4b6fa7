// The client's own commands: which one a typed line is, tested in a fixed
// order (the first match wins), before anything reaches the server.
#pragma once

#include <string_view>

enum class client_command {
  none,  // not the client's: it goes to the server, or while disconnected
         // is read as one of the offline words below
  commands_help,
  keyboard_help,
  echo,
  send_break,
  history,
  quit,
  disconnect,
  clear,
  debug_fill,
  icons,
  sound_test,
  clear_channels,
  ping,  // only while logged in: the latency probe, timed like the timer's
};

client_command classify_client_command(std::string_view line, bool logged_in);

// The words understood while there is no connection.
enum class offline_word { none, connect, quit };
offline_word classify_offline_word(std::string_view line);

// What a panel may ask of the window that owns it. Each panel is handed the
// pieces it needs when it is built, so it can live in a bare test frame and
// never reaches for the main frame itself.
#pragma once

#include <string_view>

// The one road of every outgoing line: local echo, the client's own
// commands, the server.
class command_sink {
 public:
  virtual void process_command(std::string_view line, bool echo) = 0;

 protected:
  ~command_sink() = default;
};

// Whether a character is logged in: panels stay inert before that.
class session_view {
 public:
  virtual bool is_logged_in() const = 0;

 protected:
  ~session_view() = default;
};

// The connection and the session in the frame: the link to the server and
// the watch on its socket, the stream parser, where server text goes, the
// tags, login state, the latency probe and the installation identifier.
// Client messages go through here too: they share the parser's colours.
#pragma once

#include <wx/stopwatch.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/frame_area.h"
#include "common/environment.h"
#include "common/panel_host.h"
#include "net/output_router.h"
#include "net/socket_layer.h"
#include "net/stream_parser.h"
#include "net/tag_registry.h"
#include "net/tag_routes.h"

class kest_input_window;
class kest_main_window;
class key_value_store;
class preferences;
class random_generator;
class text_target;

// What the session asks of the frame around it.
class session_host {
 public:
  // The login tag named the character: its profile becomes current.
  virtual void player_named(std::string_view player) = 0;
  virtual void session_connecting() = 0;
  virtual void session_logged_in() = 0;
  // The connection ended and the player was told.
  virtual void session_ended() = 0;
  // A "config" tag's flash.
  virtual void flash(flash_target target) = 0;
  // A "bkpong": the round trip in milliseconds.
  virtual void ping_measured(long ms) = 0;
  // Around each block of server bytes.
  virtual void block_start() = 0;
  virtual void block_end() = 0;
  // Something needs the fast tick; the tick's speed is decided again.
  virtual void wake_ticks() = 0;
  virtual void schedule_ticks() = 0;
  // Where the identifier is kept; null when the settings are not stored.
  virtual key_value_store* identifier_store() = 0;

 protected:
  ~session_host() = default;
};

class session_area final : public frame_area, public notice_printer, public session_view {
 public:
  // `popup_target`: the server's popup window of that name, or null. New
  // identifiers are drawn from `random`.
  session_area(preferences& prefs, kest_main_window& main, kest_input_window& input, session_host& host,
               random_generator& random, std::function<text_target*(std::string_view)> popup_target);
  ~session_area() override;

  void register_tags(tag_registry& tags) override;
  void disconnected() override;

  // The frame is built: the socket may be read.
  void set_ready() { ready_ = true; }
  // The network step of every tick: the first start, a connection attempt
  // finishing, the socket watch, what arrived.
  void poll();
  // Where `start_connection` goes: the game server of the environment
  // until something (the command line, a chosen world) names another.
  // `charset`: how that server's bytes above 0x7F are read, when it is a
  // known world that says so (see charset_for_connection).
  void set_server(const host_address& server, std::optional<text_charset> charset = std::nullopt) {
    server_ = server;
    world_charset_ = charset;
  }
  const host_address& server() const { return server_; }
  // The charset the next connection's text is read in: the world's own,
  // else Latin-1 on the game's own server (its text is 8-bit), else the
  // "server_charset" preference.
  text_charset charset_for_connection() const;
  // `port_text` null: the server's port; otherwise its leading number.
  void start_connection(const char* port_text);
  void drop_connection(const char* message);
  void send_ping();
  // Queues a line for the server when a connection exists.
  void send_line(std::string_view text);
  // Break or abort: what was received but not shown and what was typed but
  // not sent is thrown away, and the control byte goes out alone.
  void send_control_line(char control);

  void parse_server_bytes(const char* bytes, int count);
  void reset_parser() { parser_.reset(); }
  // Hands a tag to the area that registered it ("//icons" and "//sound"
  // use it too).
  void dispatch_tag(std::string_view name, std::string_view payload);
  tag_registry& tags() { return tags_; }
  output_router& router() { return router_; }
  // The server assigns the installation identifier; empty: a new one.
  void set_uuid(std::string_view id);
  // A line was sent by the player, for the voting reminder.
  void note_command();

  // An established connection (not while an attempt is still running).
  bool connected() const { return link_.connected(); }
  bool connecting() const { return link_.connecting(); }
  int server_socket() const { return link_.connected() ? link_.socket() : -1; }
  // The link's buffers, for tests and the status bar.
  const server_link& link() const { return link_; }
  server_link& link() { return link_; }
  bool is_logged_in() const override { return logged_in_; }
  bool started() const { return started_; }
  const std::string& uuid() const { return uuid_; }
  // The latest latency answer in milliseconds, -1 before the first.
  long last_ping_ms() const { return last_ping_ms_; }
  // When the character logged in and when the player last sent a line
  // (seconds since 1970), for the voting reminder.
  long login_time() const { return login_time_; }
  long last_command_time() const { return last_command_time_; }

  // Client messages in the main window.
  void begin_notice() override;
  void print_main(std::string_view text) override;
  void set_main_colours(int first, int second) override;
  void show_main() override;

 private:
  void finish_connecting();
  // Incoming text: read when the socket is readable, draw once after.
  void watch_server_socket();
  // Reads what arrived, up to a bound.
  enum class read_outcome { nothing, drained, backlog };
  read_outcome read_server();
  // When the main view may draw its next frame.
  std::chrono::steady_clock::time_point next_frame_at() const;
  bool feed_server_bytes(const char* bytes, int count);

  preferences& prefs_;
  kest_main_window& main_;
  kest_input_window& input_;
  session_host& host_;
  random_generator& random_;

  host_address server_ = game_server_address();
  std::optional<text_charset> world_charset_;
  bool logged_in_ = false;
  bool started_ = false;
  bool ready_ = false;
  std::string uuid_;
  long login_time_ = 0;
  long last_command_time_ = 0;
  long last_ping_ms_ = -1;
  wxStopWatch latency_;

  server_link link_;
  class socket_watch;
  struct socket_watch_deleter {
    void operator()(socket_watch* watch) const;
  };
  std::unique_ptr<socket_watch, socket_watch_deleter> socket_watch_;
  output_router router_;
  tag_registry tags_;
  std::unique_ptr<stream_sink> sink_;
  stream_parser parser_;
};

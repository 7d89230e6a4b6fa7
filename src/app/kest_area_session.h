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
#include "tls/known_hosts.h"
#include "tls/tls_transport.h"
#include "worlds/auto_login.h"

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
  // The connection became encrypted (`description`: protocol and cipher)
  // or ended (empty).
  virtual void encryption_changed(const std::string& description) {}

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
  // Another server forgets the login answers meant for the last one.
  // `charset`: how that server's bytes above 0x7F are read, when it is a
  // known world that says so (see charset_for_connection).
  void set_server(const host_address& server, std::optional<text_charset> charset = std::nullopt);
  const host_address& server() const { return server_; }
  // The certificates the player trusted are kept in `path` (empty: for
  // this run only).
  void set_known_hosts_file(const std::string& path) { known_hosts_ = known_hosts(path); }
  known_hosts& trusted_certificates() { return known_hosts_; }
  // Asks the player whether to trust a certificate nobody vouches for; the
  // default is a dialog whose safe answer (No) is the default button.
  using trust_question = std::function<bool(const certificate_question&)>;
  void set_trust_question(trust_question ask) { ask_trust_ = std::move(ask); }
  // The encrypted connection's protocol and cipher; empty when plain.
  std::string encryption() const;
  // The character whose name and password answer the login prompts of
  // every connection to the current server (each prompt once a
  // connection); an empty name answers none.
  void set_login(std::string name, std::string password);
  bool has_login() const { return !login_name_.empty(); }
  // The player asked for the connection to end (a disconnect, a logoff,
  // leaving the client): the close that follows is no accident.
  void leaving_asked() { leave_asked_ = true; }
  // How the last connection ended: whether it had reached the server, and
  // whether the player had asked for the end.
  bool last_drop_was_connected() const { return drop_was_connected_; }
  bool last_drop_was_asked() const { return drop_was_asked_; }
  // Asked at the first tick instead of connecting at once; true when it
  // took over (the player chooses where to go).
  void on_first_start(std::function<bool()> call) { on_first_start_ = std::move(call); }
  // Told when an attempt reaches the server.
  void on_established(std::function<void()> call) { on_established_ = std::move(call); }
  // The charset the next connection's text is read in: the world's own,
  // else Latin-1 on the game's own server (its text is 8-bit), else the
  // "server_charset" preference.
  text_charset charset_for_connection() const;
  // `port_text` null: the server's port; otherwise its leading number.
  void start_connection(const char* port_text);
  // The port the last attempt went to (a "connect 4000" names its own).
  int last_port() const { return last_port_; }
  void drop_connection(const char* message);
  void send_ping();
  // Sends a line to the server when a connection exists: written at once,
  // what the socket cannot take yet goes when it has room.
  void send_line(std::string_view text);
  // Break or abort: what was received but not shown and what was typed but
  // not sent is thrown away, and the control byte goes out alone.
  void send_control_line(char control);

  void parse_server_bytes(const char* bytes, int count);
  // What the parser hands on, for the login answers.
  void login_text(std::string_view run) { login_answers_.text(run); }
  void input_hidden();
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
  // Writes what the socket takes of the link's queue and watches the
  // socket for room while some is left.
  void send_queued();
  void watch_sending();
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

  // A certificate nobody vouches for: the player is asked outside the tick,
  // and a yes connects again to the same port.
  void ask_about_certificate(const certificate_question& question);

  host_address server_ = game_server_address();
  known_hosts known_hosts_;
  trust_question ask_trust_;
  // The link's transport while it is the encrypting one.
  tls_transport* tls_ = nullptr;
  std::string login_name_;
  std::string login_password_;
  auto_login login_answers_;
  int last_port_ = 0;
  bool established_ = false;
  bool leave_asked_ = false;
  bool drop_was_connected_ = false;
  bool drop_was_asked_ = false;
  std::function<void()> on_established_;
  std::function<bool()> on_first_start_;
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

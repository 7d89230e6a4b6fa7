// The session's side of the connection: connect and disconnect sequences,
// the network step of the tick, the latency probe, and the parser's output.
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "common/environment.h"
#include "app/kest_area_session.h"
#include "app/kest_loop_timer.h"
#include "common/random.h"
#include "config/identifier.h"
#include "config/preferences.h"
#include "input/kest_input_window.h"
#include "display/kest_ansi_display.h"
#include "common/words.h"
#include "net/socket_layer.h"

namespace {

class mw_stream_sink final : public stream_sink {
 public:
  mw_stream_sink(session_area& mw, kest_input_window& input) : mw_(mw), input_(input) {}
  void on_text(const char* run, int length) override {
    mw_.login_text(std::string_view(run, size_t(length > 0 ? length : 0)));
    mw_.router().route_text(run, length);
  }
  void on_tag(const char* name, const char* payload, int length) override {
    mw_.dispatch_tag(name, std::string_view(payload, size_t(length > 0 ? length : 0)));
  }
  void on_echo(bool hide) override {
    if (!hide) {
      input_.show_input();
    } else if (!mw_.is_logged_in()) {
      input_.hide_input();
      mw_.input_hidden();
    }
  }
  void on_bell() override { wxBell(); }

 private:
  session_area& mw_;
  kest_input_window& input_;
};

}  // namespace

session_area::session_area(preferences& prefs, kest_main_window& main, kest_input_window& input, session_host& host,
                           random_generator& random, std::function<text_target*(std::string_view)> popup_target)
    : prefs_(prefs),
      main_(main),
      input_(input),
      host_(host),
      random_(random),
      router_(main, std::move(popup_target)),
      sink_(std::make_unique<mw_stream_sink>(*this, input)),
      parser_(*sink_) {
  // The stored identifier, or (without a settings store) a fresh one.
  uuid_ = prefs_.uuid.empty() ? generate_identifier(random_) : prefs_.uuid;
  latency_.Start(0);
}

session_area::~session_area() { socket_watch_.reset(); }

// The toolkit's watch on the server socket: the frame reads when there is
// something to read (or the connection broke), instead of polling for it.
// Text that streams in is read together with the frame that shows it: after
// a read the socket is left alone until the main view's next frame is due,
// and all that arrived meanwhile is read then, so a stream costs one wake
// per frame. A socket found empty is watched again; a backlog is read
// without pause. Bytes the link's transport already holds (a layer that
// decrypts takes in more than it hands out) make the socket readable no
// more: while there are any, they are read like a backlog.
// What the socket did not take of a line sent at once waits in the link's
// queue; the socket is watched for room, apart from the reads and their
// pace, until the queue is empty.
class session_area::socket_watch final : public wxEventLoopSourceHandler {
 public:
  socket_watch(session_area& mw, int fd) : mw_(mw), fd_(fd), frame_due_([this] { read(); }) { watch(); }
  int fd() const { return fd_; }
  // Stops watching and deletes itself once the current event is handled:
  // the connection may end while this watch's own callback is running.
  void retire() {
    retired_ = true;
    source_.reset();
    write_source_.reset();
    frame_due_.stop();
    wxTheApp->CallAfter([this] { delete this; });
  }
  // After a read outside this watch (the tick's): bytes left in the
  // transport are read without waiting for the socket.
  void recheck() {
    if (source_) watch();
  }
  // Watches for room in the socket while `on`.
  void watch_writes(bool on) {
    if (!on) write_source_.reset();
    else if (!write_source_ && !retired_)
      write_source_.reset(wxEventLoopBase::AddSourceForFD(fd_, this, wxEVENT_SOURCE_OUTPUT));
  }
  void OnReadWaiting() override { ready(); }
  void OnWriteWaiting() override {
    if (!retired_) mw_.send_queued();
  }
  void OnExceptionWaiting() override { ready(); }

 private:
  void watch() {
    if (mw_.link_.held_by_transport() > 0) {
      source_.reset();
      if (!wait_for_frame()) frame_due_.start_once(0);
      return;
    }
    if (!source_)
      source_.reset(wxEventLoopBase::AddSourceForFD(fd_, this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
  }
  void ready() {
    if (!backlog_ && wait_for_frame()) return;
    read();
  }
  // Until the next frame is due the socket is not watched (it would keep
  // waking the loop); what arrives waits in the kernel's buffer.
  bool wait_for_frame() {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(mw_.next_frame_at() - std::chrono::steady_clock::now());
    if (wait.count() <= 0) return false;
    source_.reset();
    frame_due_.start_once(int(wait.count()));
    return true;
  }
  void read() {
    // The frame may drop the connection (and this watch) while reading.
    const read_outcome got = mw_.read_server();
    if (retired_) return;
    backlog_ = got == read_outcome::backlog;
    if (got == read_outcome::drained && wait_for_frame()) return;
    if (backlog_) {
      // The toolkit paints only when nothing else is ready: a socket that
      // always is would leave panels changed by tags alone blank for as
      // long as the flood lasts. The rest is read a moment later.
      source_.reset();
      frame_due_.start_once(1);
      return;
    }
    watch();
  }

  session_area& mw_;
  int fd_;
  std::unique_ptr<wxEventLoopSource> source_;
  std::unique_ptr<wxEventLoopSource> write_source_;
  loop_timer frame_due_;
  bool backlog_ = false;
  bool retired_ = false;
};

void session_area::socket_watch_deleter::operator()(socket_watch* watch) const { delete watch; }

void session_area::watch_server_socket() {
  const int fd = link_.connected() ? link_.socket() : -1;
  if (socket_watch_ && socket_watch_->fd() == fd) {
    socket_watch_->recheck();
  } else {
    if (socket_watch_) socket_watch_.release()->retire();
    if (fd >= 0) socket_watch_.reset(new socket_watch(*this, fd));
  }
  watch_sending();
}

void session_area::watch_sending() {
  if (socket_watch_) socket_watch_->watch_writes(link_.connected() && link_.send_count() > 0);
}

void session_area::send_queued() {
  if (!link_.flush()) {
    // The connection ends on the next poll (the socket says so, and the
    // tick runs one), not in the middle of whatever sent the line.
    if (socket_watch_) socket_watch_->watch_writes(false);
    host_.wake_ticks();
    return;
  }
  watch_sending();
}

namespace {
// One wake reads at most this much, and for at most this long, before the
// window draws and takes input again; the rest wakes it again at once.
constexpr int max_bytes_per_wake = 1 << 20;
constexpr long max_ms_per_wake = 15;
}  // namespace

session_area::read_outcome session_area::read_server() {
  if (!ready_ || !link_.connected()) return read_outcome::nothing;
  wxStopWatch spent;
  bool text = false;
  bool drained = false;
  int taken = 0;
  while (taken < max_bytes_per_wake && spent.Time() < max_ms_per_wake) {
    if (const char* message = link_.poll()) {
      if (text) main_.show_received();
      drop_connection(message);
      return read_outcome::nothing;
    }
    char chunk[net_buffer_size];
    const int n = link_.read(chunk, sizeof chunk);
    if (n <= 0) {
      drained = true;
      break;
    }
    text |= feed_server_bytes(chunk, n);
    taken += n;
    if (!link_.connected()) return read_outcome::nothing;  // a tag closed the connection
  }
  if (text) main_.show_received();
  // The agreement to compress may wait in the queue for room.
  watch_sending();
  // A quit countdown needs the fast tick.
  host_.schedule_ticks();
  if (!drained) return read_outcome::backlog;
  return taken > 0 ? read_outcome::drained : read_outcome::nothing;
}

std::chrono::steady_clock::time_point session_area::next_frame_at() const { return main_.next_text_frame_at(); }

void session_area::send_line(std::string_view text) {
  if (!link_.connected()) return;
  link_.send_line(text);
  // On the wire at once, not on the next tick.
  send_queued();
}

void session_area::set_server(const host_address& server, std::optional<text_charset> charset) {
  if (server.host != server_.host || server.port != server_.port || server.tls != server_.tls) set_login({}, {});
  server_ = server;
  world_charset_ = charset;
}

void session_area::set_login(std::string name, std::string password) {
  login_name_ = std::move(name);
  login_password_ = std::move(password);
  if (login_name_.empty()) login_answers_.disarm();
}

void session_area::input_hidden() {
  if (auto answer = login_answers_.hidden_input()) send_line(*answer);
}

void session_area::start_connection(const char* port_text) {
  const host_address& server = server_;
  established_ = false;
  leave_asked_ = false;
  const int port = port_text ? leading_number(port_text) : server.port;
  // The transport follows the address: encrypted for "tls://".
  if (server.tls != (tls_ != nullptr)) {
    auto carrier = server.tls ? std::unique_ptr<transport>(new tls_transport(known_hosts_))
                              : std::unique_ptr<transport>(new tcp_transport());
    tls_ = server.tls ? static_cast<tls_transport*>(carrier.get()) : nullptr;
    link_.use_transport(std::move(carrier));
  }
  last_port_ = port;
  // Only a connection to the character's own server is answered.
  if (!login_name_.empty() && port == server.port) login_answers_.arm(login_name_, login_password_);
  else login_answers_.disarm();
  host_.session_connecting();
  main_.follow();
  main_.reset_attributes();
  print_main("\n");
  reset_parser();
  router_.pipeline().set_charset(charset_for_connection());
  print_main("\nConnecting...\n");
  main_.refresh_display();
  // The attempt finishes on later ticks; the window stays alive meanwhile.
  if (!link_.open(server.host, port, uuid_)) drop_connection(link_.failure_message().c_str());
  else finish_connecting();
  main_.refresh_display();
  // However it was asked for (typed, a button, a menu), the attempt is
  // finished on the fast tick.
  host_.wake_ticks();
}

text_charset session_area::charset_for_connection() const {
  if (world_charset_) return *world_charset_;
  if (is_game_host(server_.host)) return text_charset::latin1;
  return static_cast<text_charset>(prefs_.get_server_charset());
}

void session_area::finish_connecting() {
  switch (link_.progress()) {
    case server_link::state::failed:
      drop_connection(link_.failure_message().c_str());
      if (tls_ && link_.why_failed() == server_link::failure::untrusted_certificate)
        ask_about_certificate(tls_->question());
      break;
    case server_link::state::connected:
      // The identification line goes as soon as it can.
      send_queued();
      if (tls_) host_.encryption_changed(tls_->description());
      if (!established_) {
        established_ = true;
        if (on_established_) on_established_();
      }
      break;
    case server_link::state::connecting:
    case server_link::state::closed: break;
  }
}

std::string session_area::encryption() const { return tls_ && link_.connected() ? tls_->description() : ""; }

void session_area::ask_about_certificate(const certificate_question& question) {
  // Not inside the tick that found it: a dialog runs its own event loop.
  main_.CallAfter([this, question] {
    if (link_.connected() || link_.connecting()) return;
    const bool yes = ask_trust_ ? ask_trust_(question) : [&] {
      const wxString text = wxString::FromUTF8(
          "The server " + question.host + " port " + std::to_string(question.port) +
          " shows a certificate that could not be verified:\n\n" + question.reason +
          "\n\nSHA-256 fingerprint:\n" + question.fingerprint +
          "\n\nIf you trust it, it is remembered for this server, and a connection showing any other "
          "certificate will be refused. If you are unsure, answer No.");
      wxMessageDialog dialog(&main_, text, "Trust this certificate?", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
      return dialog.ShowModal() == wxID_YES;
    }();
    if (!yes) return;
    if (!known_hosts_.trust(question.host, question.port, question.fingerprint))
      print_main("\nThe trusted certificate could not be written to the known hosts file; it holds until you quit.\n");
    start_connection(std::to_string(question.port).c_str());
  });
}

void session_area::drop_connection(const char* message) {
  if (tls_) host_.encryption_changed("");
  drop_was_connected_ = established_ || link_.connected();
  drop_was_asked_ = leave_asked_;
  established_ = false;
  login_answers_.disarm();
  link_.close();
  link_.reset_buffers();
  watch_server_socket();
  logged_in_ = false;
  main_.set_attribute_codes(0, 0x37);
  print_main("\n\n");
  print_main(message);
  print_main("\n\nTo open another session, type '");
  main_.set_attribute_codes(1, 0x33);
  print_main("connect");
  main_.set_attribute_codes(0, 0x37);
  print_main("'.\n");
  print_main("To exit this program, type 'exit' or 'quit'.\n");
  print_main("\n");
  main_.refresh_display();
  // Every area (the router's diversions included) goes back to its state
  // without a session.
  host_.session_ended();
}

void session_area::disconnected() { router_.end_diversions(); }

void session_area::poll() {
  if (!started_) {
    // Nothing on this platform makes the start fail; were it to, the client
    // could do nothing at all and ends quietly.
    if (!net_startup()) std::exit(0);
    if (!on_first_start_ || !on_first_start_()) start_connection(nullptr);
    started_ = true;
  }
  if (link_.connecting()) finish_connecting();
  watch_server_socket();
  if (link_.connected()) {
    if (const char* message = link_.poll()) {
      drop_connection(message);
    } else {
      char chunk[net_buffer_size];
      for (int n = link_.read(chunk, sizeof chunk); n > 0; n = link_.read(chunk, sizeof chunk))
        parse_server_bytes(chunk, n);
    }
    // What the transport still holds is the watch's to read.
    watch_server_socket();
  }
}

void session_area::send_ping() {
  if (!logged_in_ || !link_.connected()) return;
  // Straight to the socket like a typed line: the latency measures the
  // server, not a tick.
  send_line("bkping");
  latency_.Start(0);
}

void session_area::parse_server_bytes(const char* bytes, int count) {
  // Drawn once for all the runs of the chunk, within a frame interval.
  if (feed_server_bytes(bytes, count)) main_.show_received();
}

bool session_area::feed_server_bytes(const char* bytes, int count) {
  host_.block_start();
  parser_.feed(bytes, count);
  // What the server left without a line end is its prompt.
  if (auto answer = login_answers_.block_end()) send_line(*answer);
  const bool main_text = router_.end_block();
  host_.block_end();
  return main_text;
}

// Varnholm demo world server: plain POSIX sockets, one thread, one poll()
// loop, several clients.  Listens on 127.0.0.1 only.
//
//   varnholm_demo_server [--port N] [--once] [--http-port H] [--web-root DIR] [--control]
//                        [--tls-port T [--cert FILE --key FILE]] [--compress]
//
// Prints "listening on 127.0.0.1:PORT" once it listens (N = 0 picks a free
// port; without --port it is 4000, where the client's world list expects
// the demo world), then "web site at http://127.0.0.1:PORT" for its web site (the
// sound pack below DIR; H defaults to 0, a free port).  --once: exit after
// the first client disconnects.  --control: read bulk text commands on
// standard input (see bulk.h and the README), for measuring a client, and
// print "connected", "bulk sent N" and "input N" (bytes a client sent).
// --tls-port: the same world over TLS on a second port (0: a free one),
// printed as "tls at PORT", with the certificate made at build time unless
// --cert and --key name others.  --compress: offer every client MCCP2
// compression (telnet option 86) and compress once it agrees.
// Exits cleanly on SIGTERM and SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <gnutls/gnutls.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulk.h"
#include "game.h"
#include "session.h"
#include "web_site.h"
#include "world.h"

namespace {

using demo::Clock;

constexpr std::size_t max_clients = 64;
constexpr std::size_t read_chunk = 4096;
// A client that stops reading is dropped once this much output is waiting.
constexpr std::size_t max_pending_output = 1 << 20;

int signal_pipe[2] = {-1, -1};

void on_signal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

bool set_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool set_cloexec(int fd) { return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

// Where the client's Connect dialog looks for the demo world.
constexpr int default_port = 4000;

struct Options {
  int port = default_port;
  int http_port = 0;
  std::string web_root = VARNHOLM_DEMO_WEB_ROOT;
  bool once = false;
  bool control = false;
  int tls_port = -1;
  std::string cert = VARNHOLM_DEMO_CERT_DIR "/server.pem";
  std::string key = VARNHOLM_DEMO_CERT_DIR "/server-key.pem";
  bool compress = false;
};

bool read_port(const char* text, int& port) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < 0 || v > 65535) return false;
  port = static_cast<int>(v);
  return true;
}

std::optional<Options> parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--once") {
      o.once = true;
    } else if (a == "--control") {
      o.control = true;
    } else if (a == "--port" && i + 1 < argc) {
      if (!read_port(argv[++i], o.port)) return std::nullopt;
    } else if (a == "--http-port" && i + 1 < argc) {
      if (!read_port(argv[++i], o.http_port)) return std::nullopt;
    } else if (a == "--web-root" && i + 1 < argc) {
      o.web_root = argv[++i];
    } else if (a == "--tls-port" && i + 1 < argc) {
      if (!read_port(argv[++i], o.tls_port)) return std::nullopt;
    } else if (a == "--cert" && i + 1 < argc) {
      o.cert = argv[++i];
    } else if (a == "--key" && i + 1 < argc) {
      o.key = argv[++i];
    } else if (a == "--compress") {
      o.compress = true;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

constexpr unsigned char IAC = 255, WILL = 251, DO = 253, SB = 250, SE = 240, MCCP2 = 86;

struct TlsEnd {
  void operator()(gnutls_session_t s) const { gnutls_deinit(s); }
};

// MCCP2: everything after the start sequence is one zlib stream, flushed
// with each piece so the client sees text as soon as it is sent.
class Deflater {
 public:
  Deflater() { deflateInit(&z_, Z_DEFAULT_COMPRESSION); }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  std::string pack(std::string_view text) {
    std::string out;
    if (text.empty()) return out;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z_.avail_in = static_cast<uInt>(text.size());
    char chunk[16384];
    do {
      z_.next_out = reinterpret_cast<Bytef*>(chunk);
      z_.avail_out = sizeof chunk;
      deflate(&z_, Z_SYNC_FLUSH);
      out.append(chunk, sizeof chunk - z_.avail_out);
    } while (z_.avail_out == 0);
    return out;
  }

 private:
  z_stream z_{};
};

// One client connection: the socket, the session and the bytes already
// taken from the session's queue but not yet accepted by the socket.
struct Connection {
  int fd;
  std::unique_ptr<demo::Session> session;
  std::string pending;
  // Bulk text being sent; the session's own output waits behind it.
  std::optional<demo::BulkText> bulk;
  // On the TLS port: the session, and whether its handshake is still on.
  std::unique_ptr<gnutls_session_int, TlsEnd> tls = nullptr;
  bool handshaking = false;
  // A record GnuTLS took but could not send yet: this many bytes.
  std::size_t tls_unsent = 0;
  // Compression once the client agreed; how far an IAC DO 86 has come.
  std::unique_ptr<Deflater> zip = nullptr;
  int answer_state = 0;
};

// What goes on the wire for `text`: compressed once agreed.
std::string wire(Connection& c, std::string_view text) {
  return c.zip ? c.zip->pack(text) : std::string(text);
}

// Takes the client's IAC DO 86 out of what it sent and starts compressing.
std::string take_answer(Connection& c, std::string_view in) {
  std::string out;
  for (const char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    if (c.answer_state == 0 && b == IAC) {
      c.answer_state = 1;
    } else if (c.answer_state == 1 && b == DO) {
      c.answer_state = 2;
    } else if (c.answer_state == 2 && b == MCCP2) {
      c.answer_state = 0;
      if (!c.zip) {
        c.pending += std::string{char(IAC), char(SB), char(MCCP2), char(IAC), char(SE)};
        c.zip = std::make_unique<Deflater>();
      }
    } else {
      if (c.answer_state >= 1) out += char(IAC);
      if (c.answer_state == 2) out += char(DO);
      c.answer_state = 0;
      out += ch;
    }
  }
  return out;
}

// Bulk text is handed to the socket in pieces of at most this much.
constexpr std::size_t bulk_piece = 64 * 1024;

class Server {
 public:
  Server(int listen_fd, int tls_fd, gnutls_certificate_credentials_t credentials, bool compress, bool once,
         bool control, demo::WebSite& web, const std::string& web_url)
      : listen_fd_(listen_fd), tls_fd_(tls_fd), credentials_(credentials), compress_(compress), once_(once),
        control_(control), web_(web) {
    game_.set_web_site(web_url);
  }
  int run();

 private:
  void accept_clients(int listener, Clock::time_point now);
  // Bytes moved, 0 when none can move now, -1 when the connection is over.
  ssize_t receive(Connection& c, char* buf, std::size_t size);
  ssize_t transmit(Connection& c, const char* bytes, std::size_t size);
  // false: the connection is finished and must be closed.
  bool read_from(Connection& c, Clock::time_point now);
  bool write_to(Connection& c, Clock::time_point now);
  void close_connection(int fd);
  int poll_timeout(Clock::time_point now) const;
  void read_control();
  void control_command(std::string_view line);

  int listen_fd_;
  int tls_fd_;
  gnutls_certificate_credentials_t credentials_;
  bool compress_;
  bool once_;
  bool control_;
  std::string control_input_;
  bool stop_ = false;
  demo::WebSite& web_;
  demo::World world_;
  demo::Game game_{world_};
  std::map<int, Connection> connections_;
};

int Server::poll_timeout(Clock::time_point now) const {
  std::optional<Clock::time_point> next;
  for (const auto& [fd, c] : connections_) {
    const auto due = c.bulk ? std::optional(c.bulk->next_due()) : c.session->out().next_due();
    if (due && (!next || *due < *next)) next = due;
  }
  if (const auto chatter = game_.next_chatter(); chatter && (!next || *chatter < *next)) next = chatter;
  if (!next) return -1;
  if (*next <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  return static_cast<int>(std::min<long long>(ms, 60000));
}

void Server::accept_clients(int listener, Clock::time_point now) {
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN, or a client that vanished before we took it
    }
    if (connections_.size() >= max_clients || !set_nonblocking(fd)) {
      static constexpr char full[] = "The demo world is full; try again later.\r\n";
      [[maybe_unused]] ssize_t n = send(fd, full, sizeof full - 1, MSG_NOSIGNAL);
      close(fd);
      continue;
    }
    set_cloexec(fd);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Connection c{fd, std::make_unique<demo::Session>(game_), {}, {}};
    if (listener == tls_fd_) {
      gnutls_session_t s = nullptr;
      gnutls_init(&s, GNUTLS_SERVER | GNUTLS_NONBLOCK);
      c.tls.reset(s);
      gnutls_set_default_priority(s);
      gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, credentials_);
      gnutls_transport_set_int(s, fd);
      c.handshaking = true;
    }
    if (compress_) c.pending = std::string{char(IAC), char(WILL), char(MCCP2)};
    connections_.emplace(fd, std::move(c));
    if (control_) {
      std::printf("connected\n");
      std::fflush(stdout);
    }
  }
}

ssize_t Server::receive(Connection& c, char* buf, std::size_t size) {
  if (!c.tls) {
    const ssize_t n = recv(c.fd, buf, size, 0);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return -1;  // orderly close or error
  }
  const ssize_t n = gnutls_record_recv(c.tls.get(), buf, size);
  if (n > 0) return n;
  if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED || (n < 0 && !gnutls_error_is_fatal(int(n)))) return 0;
  return -1;
}

ssize_t Server::transmit(Connection& c, const char* bytes, std::size_t size) {
  if (!c.tls) {
    const ssize_t n = send(c.fd, bytes, size, MSG_NOSIGNAL);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return -1;
  }
  // A record that would have blocked is finished with an empty call; the
  // bytes stay at the front of `pending` meanwhile.
  const ssize_t n = c.tls_unsent ? gnutls_record_send(c.tls.get(), nullptr, 0)
                                 : gnutls_record_send(c.tls.get(), bytes, std::min<std::size_t>(size, 16384));
  if (n > 0) {
    c.tls_unsent = 0;
    return n;
  }
  if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
    if (!c.tls_unsent) c.tls_unsent = std::min<std::size_t>(size, 16384);
    return 0;
  }
  return -1;
}

bool Server::read_from(Connection& c, Clock::time_point now) {
  if (c.handshaking) {
    const int rc = gnutls_handshake(c.tls.get());
    if (rc < 0) return !gnutls_error_is_fatal(rc);
    c.handshaking = false;
  }
  char buf[read_chunk];
  // TLS may hold decrypted bytes the socket will not announce again.
  do {
    const ssize_t n = receive(c, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    // The controller times how soon typing reaches the server.
    if (control_) {
      std::printf("input %zd\n", n);
      std::fflush(stdout);
    }
    const std::string_view got(buf, static_cast<std::size_t>(n));
    const std::string text = compress_ ? take_answer(c, got) : std::string(got);
    if (!text.empty()) c.session->receive(text, now);
  } while (c.tls && gnutls_record_check_pending(c.tls.get()) > 0);
  return true;
}

bool Server::write_to(Connection& c, Clock::time_point now) {
  if (c.handshaking) return true;
  if (!c.bulk) c.pending += wire(c, c.session->out().take_due(now));
  for (;;) {
    if (c.bulk && c.pending.size() < bulk_piece) c.pending += wire(c, c.bulk->take(now, bulk_piece - c.pending.size()));
    if (c.pending.empty()) break;
    const ssize_t n = transmit(c, c.pending.data(), c.pending.size());
    if (n > 0) {
      c.pending.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) break;
    return false;
  }
  if (c.bulk && c.bulk->done() && c.pending.empty()) {
    std::printf("bulk sent %zu\n", c.bulk->sent());
    std::fflush(stdout);
    c.bulk.reset();
  }
  if (c.pending.size() + c.session->out().bytes() > max_pending_output) return false;
  // A session that asked to close goes once everything it queued is sent.
  return !(c.session->closing() && c.pending.empty() && c.session->out().empty());
}

void Server::close_connection(int fd) {
  connections_.erase(fd);  // the session leaves the game first
  close(fd);
  if (once_) stop_ = true;
}

// "flood MB" or "paced MB KB_PER_SECOND": every connected client gets that
// much bulk text (megabytes of 10^6 bytes, kilobytes of 10^3). A final word
// "rich" sends the rich variant (UTF-8 words, 256 and 24-bit colours).
void Server::control_command(std::string_view line) {
  char mode[16] = {};
  double megabytes = 0;
  double kilobytes_per_second = 0;
  std::string text(line);
  const bool rich = text.size() >= 5 && text.compare(text.size() - 5, 5, " rich") == 0;
  if (rich) text.resize(text.size() - 5);
  const int fields = std::sscanf(text.c_str(), "%15s %lf %lf", mode, &megabytes, &kilobytes_per_second);
  const std::string_view m = mode;
  const bool flood = fields == 2 && m == "flood";
  const bool paced = fields == 3 && m == "paced" && kilobytes_per_second > 0;
  if ((!flood && !paced) || megabytes <= 0 || megabytes > 10000) {
    std::fprintf(stderr, "control: expected 'flood MB' or 'paced MB KB_PER_SECOND'\n");
    return;
  }
  const auto total = static_cast<std::size_t>(megabytes * 1e6);
  const auto rate = paced ? static_cast<std::size_t>(kilobytes_per_second * 1e3) : 0;
  for (auto& [fd, c] : connections_) c.bulk.emplace(total, rate, Clock::now(), rich);
}

void Server::read_control() {
  char buf[256];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) {
    control_ = false;  // the controller went away: the server carries on
    return;
  }
  control_input_.append(buf, static_cast<std::size_t>(n));
  for (std::size_t end; (end = control_input_.find('\n')) != std::string::npos;) {
    control_command(std::string_view(control_input_).substr(0, end));
    control_input_.erase(0, end + 1);
  }
  if (control_input_.size() > 1024) control_input_.clear();
}

int Server::run() {
  std::vector<pollfd> fds;
  while (!stop_) {
    fds.clear();
    fds.push_back({signal_pipe[0], POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});
    fds.push_back({control_ ? STDIN_FILENO : -1, POLLIN, 0});
    fds.push_back({tls_fd_, POLLIN, 0});
    for (const auto& [fd, c] : connections_) {
      short events = POLLIN;
      if (!c.pending.empty() && !c.handshaking) events |= POLLOUT;
      fds.push_back({fd, events, 0});
    }
    const std::size_t web_from = fds.size();
    web_.add_poll_fds(fds);
    const int rc = poll(fds.data(), fds.size(), poll_timeout(Clock::now()));
    if (rc < 0 && errno != EINTR) {
      std::perror("poll");
      return 1;
    }
    if (rc > 0 && (fds[0].revents & POLLIN)) break;  // SIGTERM or SIGINT
    const Clock::time_point now = Clock::now();
    game_.tick(now);
    if (rc > 0 && (fds[1].revents & POLLIN)) accept_clients(listen_fd_, now);
    if (rc > 0 && (fds[3].revents & POLLIN)) accept_clients(tls_fd_, now);
    if (rc > 0 && (fds[2].revents & (POLLIN | POLLHUP))) read_control();

    std::vector<int> finished;
    if (rc > 0) web_.serve(fds.data() + web_from, fds.size() - web_from);
    for (std::size_t i = 4; rc > 0 && i < web_from; ++i) {
      Connection& c = connections_.at(fds[i].fd);
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (!read_from(c, now)) finished.push_back(c.fd);
      }
    }
    for (int fd : finished) close_connection(fd);
    finished.clear();
    // Every session is given the chance to write: pieces fall due by time,
    // and other players' actions queue text for sessions that sent nothing.
    for (auto& [fd, c] : connections_) {
      if (!write_to(c, Clock::now())) finished.push_back(fd);
    }
    for (int fd : finished) close_connection(fd);
    // "crash": every connection drops at once, as when a real server dies,
    // and the world keeps listening for the clients to come back.
    if (game_.take_crash()) {
      for (auto& [fd, c] : connections_) close(fd);
      connections_.clear();
    }
  }
  for (auto& [fd, c] : connections_) close(fd);
  connections_.clear();
  return 0;
}

int open_listener(int port, int& bound_port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || !set_nonblocking(fd)) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  set_cloexec(fd);
  bound_port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_args(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--once] [--http-port H] [--web-root DIR] [--control]\n"
                 "          [--tls-port T [--cert FILE --key FILE]] [--compress]   (0 picks a free port)\n",
                 argc > 0 ? argv[0] : "varnholm_demo_server");
    return 2;
  }

  if (pipe(signal_pipe) != 0 || !set_nonblocking(signal_pipe[0]) ||
      !set_nonblocking(signal_pipe[1])) {
    std::perror("pipe");
    return 1;
  }
  set_cloexec(signal_pipe[0]);
  set_cloexec(signal_pipe[1]);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  int port = 0;
  const int listen_fd = open_listener(options->port, port);
  if (listen_fd < 0) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d: %s\n", options->port,
                 std::strerror(errno));
    return 1;
  }
  int http_port = 0;
  const int web_fd = open_listener(options->http_port, http_port);
  if (web_fd < 0) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d: %s\n", options->http_port, std::strerror(errno));
    return 1;
  }
  int tls_fd = -1;
  int tls_port = 0;
  gnutls_certificate_credentials_t credentials = nullptr;
  if (options->tls_port >= 0) {
    gnutls_certificate_allocate_credentials(&credentials);
    const int loaded = gnutls_certificate_set_x509_key_file(credentials, options->cert.c_str(), options->key.c_str(),
                                                            GNUTLS_X509_FMT_PEM);
    if (loaded < 0) {
      std::fprintf(stderr, "cannot load %s and %s: %s\n", options->cert.c_str(), options->key.c_str(),
                   gnutls_strerror(loaded));
      return 1;
    }
    tls_fd = open_listener(options->tls_port, tls_port);
    if (tls_fd < 0) {
      std::fprintf(stderr, "cannot listen on 127.0.0.1:%d: %s\n", options->tls_port, std::strerror(errno));
      return 1;
    }
  }
  const std::string web_url = "http://127.0.0.1:" + std::to_string(http_port);
  std::printf("listening on 127.0.0.1:%d\n", port);
  std::printf("web site at %s\n", web_url.c_str());
  if (tls_fd >= 0) std::printf("tls at %d\n", tls_port);
  std::fflush(stdout);

  demo::WebSite web(web_fd, options->web_root);
  Server server(listen_fd, tls_fd, credentials, options->compress, options->once, options->control, web, web_url);
  const int rc = server.run();
  close(listen_fd);
  close(web_fd);
  if (tls_fd >= 0) close(tls_fd);
  if (credentials) gnutls_certificate_free_credentials(credentials);
  return rc;
}

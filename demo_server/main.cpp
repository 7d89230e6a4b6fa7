// Varnholm demo world server: plain POSIX sockets, one thread, one poll()
// loop, several clients.  Listens on 127.0.0.1 only.
//
//   varnholm_demo_server --port N [--once] [--http-port H] [--web-root DIR] [--control]
//
// Prints "listening on 127.0.0.1:PORT" once it listens (N = 0 picks a free
// port), then "web site at http://127.0.0.1:PORT" for its web site (the
// sound pack below DIR; H defaults to 0, a free port).  --once: exit after
// the first client disconnects.  --control: read bulk text commands on
// standard input (see bulk.h and the README), for measuring a client, and
// print "connected", "bulk sent N" and "input N" (bytes a client sent).
// Exits cleanly on SIGTERM and SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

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

struct Options {
  int port = -1;
  int http_port = 0;
  std::string web_root = VARNHOLM_DEMO_WEB_ROOT;
  bool once = false;
  bool control = false;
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
    } else {
      return std::nullopt;
    }
  }
  if (o.port < 0) return std::nullopt;
  return o;
}

// One client connection: the socket, the session and the bytes already
// taken from the session's queue but not yet accepted by the socket.
struct Connection {
  int fd;
  std::unique_ptr<demo::Session> session;
  std::string pending;
  // Bulk text being sent; the session's own output waits behind it.
  std::optional<demo::BulkText> bulk;
};

// Bulk text is handed to the socket in pieces of at most this much.
constexpr std::size_t bulk_piece = 64 * 1024;

class Server {
 public:
  Server(int listen_fd, bool once, bool control, demo::WebSite& web, const std::string& web_url)
      : listen_fd_(listen_fd), once_(once), control_(control), web_(web) {
    game_.set_web_site(web_url);
  }
  int run();

 private:
  void accept_clients(Clock::time_point now);
  // false: the connection is finished and must be closed.
  bool read_from(Connection& c, Clock::time_point now);
  bool write_to(Connection& c, Clock::time_point now);
  void close_connection(int fd);
  int poll_timeout(Clock::time_point now) const;
  void read_control();
  void control_command(std::string_view line);

  int listen_fd_;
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

void Server::accept_clients(Clock::time_point now) {
  for (;;) {
    const int fd = accept(listen_fd_, nullptr, nullptr);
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
    connections_.emplace(fd, Connection{fd, std::make_unique<demo::Session>(game_), {}, {}});
    if (control_) {
      std::printf("connected\n");
      std::fflush(stdout);
    }
  }
}

bool Server::read_from(Connection& c, Clock::time_point now) {
  char buf[read_chunk];
  const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
  if (n > 0) {
    // The controller times how soon typing reaches the server.
    if (control_) {
      std::printf("input %zd\n", n);
      std::fflush(stdout);
    }
    c.session->receive(std::string_view(buf, static_cast<std::size_t>(n)), now);
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  return false;  // orderly close or error
}

bool Server::write_to(Connection& c, Clock::time_point now) {
  if (!c.bulk) c.pending += c.session->out().take_due(now);
  for (;;) {
    if (c.bulk && c.pending.size() < bulk_piece) c.pending += c.bulk->take(now, bulk_piece - c.pending.size());
    if (c.pending.empty()) break;
    const ssize_t n = send(c.fd, c.pending.data(), c.pending.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.pending.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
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
    for (const auto& [fd, c] : connections_) {
      short events = POLLIN;
      if (!c.pending.empty()) events |= POLLOUT;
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
    if (rc > 0 && (fds[1].revents & POLLIN)) accept_clients(now);
    if (rc > 0 && (fds[2].revents & (POLLIN | POLLHUP))) read_control();

    std::vector<int> finished;
    if (rc > 0) web_.serve(fds.data() + web_from, fds.size() - web_from);
    for (std::size_t i = 3; rc > 0 && i < web_from; ++i) {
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
                 "usage: %s --port N [--once] [--http-port H] [--web-root DIR] [--control]   (0 picks a free port)\n",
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
  const std::string web_url = "http://127.0.0.1:" + std::to_string(http_port);
  std::printf("listening on 127.0.0.1:%d\n", port);
  std::printf("web site at %s\n", web_url.c_str());
  std::fflush(stdout);

  demo::WebSite web(web_fd, options->web_root);
  Server server(listen_fd, options->once, options->control, web, web_url);
  const int rc = server.run();
  close(listen_fd);
  close(web_fd);
  return rc;
}

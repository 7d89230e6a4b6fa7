/*
 * Provides real TCP endpoints on 127.0.0.1. loopback_server listens on a kernel-chosen port,
 * accepts one client, and reads and writes it with poll-bounded waits. refused_port yields a port
 * nothing listens on, and backlogged_listener fills its own accept queue so that new handshakes
 * hang. Each bounded read waits only for the time left, so a silent peer ends the call instead of
 * stalling the test. Calls on client data need accept_client to have succeeded first.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back into `port`;
// this throws when it cannot bind or listen.
int listen_on_loopback(int& port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return s;
}

bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) > 0;
}

}  // namespace

loopback_server::loopback_server() { listener_ = listen_on_loopback(port_); }

loopback_server::~loopback_server() {
  close_client();
  close_listener();
}

// The buffer size is set on the listener because accepted sockets take it from there, so this must
// come before accept_client.
void loopback_server::set_receive_buffer(int bytes) {
  ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool loopback_server::accept_client(int timeout_ms) {
  // accept runs only once the listener is readable, so it does not block past timeout_ms.
  if (!wait_readable(listener_, timeout_ms)) return false;
  client_ = ::accept(listener_, nullptr, nullptr);
  return client_ >= 0;
}

void loopback_server::send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; on an error or a
    // zero return the rest is dropped.
    const ssize_t n = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

std::string loopback_server::receive(size_t bytes, int timeout_ms) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[4096];
  while (out.size() < bytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Each wait gets only what is left of the overall deadline: with 5000 ms total and 4200 ms
    // spent, it waits 800 ms.
    if (left.count() <= 0 || !wait_readable(client_, int(left.count()))) break;
    // Asking for at most the missing count leaves later bytes in the socket for the next call.
    const ssize_t n = ::recv(client_, buf, std::min(sizeof buf, bytes - out.size()), 0);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

bool loopback_server::peer_closed() {
  if (client_ < 0) return true;
  pollfd p{client_, POLLIN, 0};
  // No pending event means the peer is open and silent.
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  // A peek reads 0 only at end of stream. Pending data gives 1 and stays unread, so this stays
  // false until the client's bytes have been consumed.
  return ::recv(client_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::string loopback_server::receive_available(int quiet_ms) {
  std::string out;
  char buf[4096];
  // The quiet window restarts after each chunk, so a peer that keeps sending keeps this loop
  // going.
  while (wait_readable(client_, quiet_ms)) {
    const ssize_t n = ::recv(client_, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

// Resetting to -1 makes a second close, including the destructor's, do nothing.
void loopback_server::close_client() {
  if (client_ >= 0) ::close(client_);
  client_ = -1;
}

void loopback_server::close_listener() {
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

// The port was free a moment ago and its listener is now closed.
int refused_port() {
  int port = 0;
  const int s = listen_on_loopback(port);
  ::close(s);
  return port;
}

backlogged_listener::backlogged_listener() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A backlog of 0 keeps the accept queue as short as the kernel allows, so few connections fill
  // it.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 0) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Connections that complete fill the queue; once one is left hanging the
  // queue is full and every later handshake hangs the same way.
  for (int i = 0; i < 16; ++i) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    fillers_.push_back(c);
    // A nonblocking connect that completes at once means the queue still had room.
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
    pollfd p{c, POLLOUT, 0};
    // A writable socket means the handshake finished, and the loop tries another connection; 200
    // ms with no event means the handshake got no answer.
    if (::poll(&p, 1, 200) == 0) return;  // no answer: the queue is full
  }
  // Reached after sixteen connections without one left hanging.
  throw std::runtime_error("the listener's queue did not fill");
}

backlogged_listener::~backlogged_listener() {
  // The filler sockets close before the listener.
  for (int c : fillers_) ::close(c);
  ::close(listener_);
}

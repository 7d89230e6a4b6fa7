/*
 * Connects to an IPv4 TCP peer without blocking the caller, then moves bytes with non-blocking
 * recv and send on the same socket. start resets the attempt and checks the port, then either
 * parses a dotted address and begins the handshake at once or starts a detached thread that fills
 * a shared resolution record. progress is polled until it reports a final state: it takes a
 * finished lookup, starts the handshake, polls the socket to learn the outcome, and enforces the
 * one deadline set by start. Every failure goes through fail, which keeps a reason and errno that
 * close leaves untouched.
 */
#include "net/tcp_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// EINTR counts as "try again", so read and write return 0 rather than gone for an interrupted call
// as well as for an empty or full non-blocking socket.
bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// Only refused and timed out get their own reasons; an unreachable host, for one, ends as other.
transport::failure failure_of_connect(int err) {
  switch (err) {
    case ECONNREFUSED: return transport::failure::refused;
    case ETIMEDOUT: return transport::failure::timed_out;
    default: return transport::failure::other;
  }
}

// Blocks for the lookup, so only the thread started in start calls it; the hints ask for IPv4 only
// and the first answer is taken.
bool resolve_name(const std::string& host, in_addr& out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
  // With AF_INET in the hints, ai_addr is a sockaddr_in, so this cast reads the right layout.
  out = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

}  // namespace

// A name lookup on its own thread. The transport may give up on it (a close
// or a new attempt) while the lookup still runs; the shared record outlives
// both.
struct tcp_transport::resolution {
  std::mutex mutex;
  bool done = false;
  bool found = false;
  in_addr address{};
};

bool tcp_transport::start(const std::string& host, int port, std::chrono::milliseconds timeout) {
  // Drops any socket or pending lookup from an earlier attempt; a lookup thread still running then
  // writes into a record nobody reads.
  close();
  port_ = port;
  failure_ = failure::none;
  failure_errno_ = 0;
  // Narrowed to 16 bits, a port out of range would connect somewhere else
  // (70000 lands on 4464); port 0 is nobody's.
  if (port < 1 || port > 65535) {
    fail(failure::bad_port);
    state_ = state::closed;
    return false;
  }
  // One deadline covers both the name lookup and the handshake; progress checks it.
  deadline_ = std::chrono::steady_clock::now() + timeout;

  if (!host.empty() && host[0] >= '0' && host[0] <= '9') {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
      fail(failure::bad_address);
      state_ = state::closed;
      return false;
    }
    return start_handshake(address.s_addr);
  }
  // The thread holds its own shared pointer and its own copy of host, so the record outlives
  // whichever of thread and transport lets go first.
  auto job = std::make_shared<resolution>();
  resolving_ = job;
  // Set before the thread starts, so progress goes looking at the record.
  state_ = state::connecting;
  std::thread([job, host] {
    in_addr address{};
    const bool found = resolve_name(host, address);
    // Written under the lock, so progress never sees done with half-filled fields.
    std::lock_guard lock(job->mutex);
    job->found = found;
    job->address = address;
    job->done = true;
  }).detach();
  return true;
}

// address is already in network byte order, as read from in_addr, and is stored unchanged.
bool tcp_transport::start_handshake(unsigned long address) {
  // SOCK_NONBLOCK makes connect return EINPROGRESS instead of waiting for the handshake.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) {
    std::perror("Unable to create socket to open connection");
    fail(failure::no_socket, errno);
    return false;
  }
  // A typed line goes out as soon as it is written, not held back behind
  // the acknowledgement of the one before it.
  const int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(uint16_t(port_));
  peer.sin_addr.s_addr = in_addr_t(address);
  int rc;
  do {
    rc = ::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
  } while (rc != 0 && errno == EINTR);
  // EINPROGRESS is the usual outcome; rc 0 means the connection completed at once and progress has
  // nothing to poll.
  if (rc != 0 && errno != EINPROGRESS) {
    const int error = errno;
    std::perror("Unable to connect");
    ::close(s);
    fail(failure_of_connect(error), error);
    return true;  // the attempt started and failed: progress reports it
  }
  socket_ = s;
  state_ = rc == 0 ? state::connected : state::connecting;
  return true;
}

transport::state tcp_transport::progress() {
  if (state_ != state::connecting) return state_;
  if (resolving_) {
    // The fields are copied and the lock released before reset, since dropping the last reference
    // while holding the lock would destroy a locked mutex.
    std::unique_lock lock(resolving_->mutex);
    if (resolving_->done) {
      const bool found = resolving_->found;
      const in_addr address = resolving_->address;
      lock.unlock();
      resolving_.reset();
      if (!found) return fail(failure::name_not_found);
      start_handshake(address.s_addr);
      // A handshake that failed or connected at once is reported now; otherwise the socket poll
      // below follows.
      if (state_ != state::connecting) return state_;
    }
  }
  if (socket_ != -1) {
    pollfd p{};
    p.fd = socket_;
    p.events = POLLOUT;
    // Zero timeout: never waits. POLLOUT means the handshake is over, either way; SO_ERROR tells
    // which.
    if (::poll(&p, 1, 0) > 0) {
      int error = 0;
      socklen_t length = sizeof error;
      if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      if (error == 0) return state_ = state::connected;
      errno = error;
      std::perror("Unable to connect");
      ::close(socket_);
      socket_ = -1;
      return fail(failure_of_connect(error), error);
    }
  }
  // Checked after the poll, so a handshake that completes in this same call wins over the
  // deadline.
  if (std::chrono::steady_clock::now() >= deadline_) {
    // close sets closed, then fail overwrites it with failed; in the other order the attempt would
    // end as closed.
    close();
    return fail(failure::timed_out);
  }
  return state_;
}

transport::readiness tcp_transport::check() {
  readiness r;
  if (state_ != state::connected) return r;
  pollfd p{};
  p.fd = socket_;
  p.events = POLLIN | POLLOUT | POLLPRI;
  if (::poll(&p, 1, 0) <= 0) return r;
  // Urgent data is the exceptional state a select() would report.
  r.broken = (p.revents & (POLLPRI | POLLNVAL)) != 0;
  // A hang-up or error also counts as readable: the receive then tells which.
  r.readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  r.writable = (p.revents & (POLLOUT | POLLERR)) != 0;
  return r;
}

// recv returning 0 is the peer's orderly close, reported as gone.
int tcp_transport::read(char* dest, int max) {
  const ssize_t got = ::recv(socket_, dest, size_t(max), 0);
  if (got > 0) return int(got);
  if (got == 0) return gone;
  return errno != 0 && !would_block(errno) ? gone : 0;
}

int tcp_transport::write(const char* bytes, int count) {
  // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error, hence gone, rather than a
  // SIGPIPE.
  const ssize_t sent = ::send(socket_, bytes, size_t(count), MSG_NOSIGNAL);
  if (sent > 0) return int(sent);
  if (sent == 0) return gone;
  return errno != 0 && !would_block(errno) ? gone : 0;
}

// failure_ and failure_errno_ are left alone, so why_failed still answers after a close.
void tcp_transport::close() {
  if (socket_ != -1) ::close(socket_);
  socket_ = -1;
  resolving_.reset();
  state_ = state::closed;
}

transport::state tcp_transport::fail(failure why, int error) {
  failure_ = why;
  failure_errno_ = error;
  return state_ = state::failed;
}

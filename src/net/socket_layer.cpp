#include "net/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

server_link::failure failure_of_connect(int err) {
  switch (err) {
    case ECONNREFUSED: return server_link::failure::refused;
    case ETIMEDOUT: return server_link::failure::timed_out;
    default: return server_link::failure::other;
  }
}

bool resolve_name(const std::string& host, in_addr& out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
  out = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

}  // namespace

// A name lookup on its own thread. The link may give up on it (a close or a
// new attempt) while the lookup still runs; the shared record outlives both.
struct server_link::resolution {
  std::mutex mutex;
  bool done = false;
  bool found = false;
  in_addr address{};
};

bool net_startup() {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

bool server_link::open(const std::string& host, int port, std::string_view identifier) {
  close();
  reset_buffers();
  host_ = host;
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
  deadline_ = clock::now() + timeout_;
  std::string line = identification_prefix;
  line.append(identifier);
  line += ' ';
  line += client_version;
  send_line(line);

  if (!host.empty() && host[0] >= '0' && host[0] <= '9') {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
      fail(failure::bad_address);
      state_ = state::closed;
      return false;
    }
    return start_handshake(address.s_addr);
  }
  auto job = std::make_shared<resolution>();
  resolving_ = job;
  state_ = state::connecting;
  std::thread([job, host] {
    in_addr address{};
    const bool found = resolve_name(host, address);
    std::lock_guard lock(job->mutex);
    job->found = found;
    job->address = address;
    job->done = true;
  }).detach();
  return true;
}

bool server_link::start_handshake(unsigned long address) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) {
    std::perror("Unable to create socket to open connection");
    fail(failure::no_socket, errno);
    return false;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(uint16_t(port_));
  peer.sin_addr.s_addr = in_addr_t(address);
  int rc;
  do {
    rc = ::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
  } while (rc != 0 && errno == EINTR);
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

server_link::state server_link::progress() {
  if (state_ != state::connecting) return state_;
  if (resolving_) {
    std::unique_lock lock(resolving_->mutex);
    if (resolving_->done) {
      const bool found = resolving_->found;
      const in_addr address = resolving_->address;
      lock.unlock();
      resolving_.reset();
      if (!found) return fail(failure::name_not_found);
      start_handshake(address.s_addr);
      if (state_ != state::connecting) return state_;
    }
  }
  if (socket_ != -1) {
    pollfd p{};
    p.fd = socket_;
    p.events = POLLOUT;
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
  if (clock::now() >= deadline_) {
    close();
    return fail(failure::timed_out);
  }
  return state_;
}

void server_link::send_line(std::string_view text) {
  const int n = int(std::min<size_t>(text.size(), size_t(net_buffer_size - send_count_)));
  std::memcpy(send_bytes_ + send_count_, text.data(), size_t(n));
  send_count_ += n;
  if (send_count_ < net_buffer_size) send_bytes_[send_count_++] = '\n';
}

const char* server_link::poll() {
  if (state_ != state::connected) return nullptr;
  pollfd p{};
  p.fd = socket_;
  p.events = POLLIN | POLLOUT | POLLPRI;
  if (::poll(&p, 1, 0) <= 0) return nullptr;
  // Urgent data is the exceptional state a select() would report.
  if (p.revents & (POLLPRI | POLLNVAL)) return msg_abnormal_disconnect;

  // A hang-up or error also counts as readable: the receive then tells which.
  if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && receive_count_ < net_buffer_size) {
    const ssize_t got = ::recv(socket_, receive_bytes_ + receive_count_, size_t(net_buffer_size - receive_count_), 0);
    if (got > 0) {
      receive_count_ += int(got);
    } else if (got == 0) {
      return msg_closed_by_host;
    } else if (errno != 0 && !would_block(errno)) {
      return msg_closed_by_host;
    }
  }

  if ((p.revents & (POLLOUT | POLLERR)) && send_count_ > 0) {
    const ssize_t sent = ::send(socket_, send_bytes_, size_t(send_count_), MSG_NOSIGNAL);
    if (sent == send_count_) {
      send_count_ = 0;
    } else if (sent == 0) {
      return msg_closed_by_host;
    } else if (sent < 0) {
      if (errno != 0 && !would_block(errno)) return msg_closed_by_host;
    } else {
      std::memmove(send_bytes_, send_bytes_ + sent, size_t(send_count_ - sent));
      send_count_ -= int(sent);
    }
  }
  return nullptr;
}

int server_link::read(char* dest, int max) {
  const int n = std::min(receive_count_, std::max(max, 0));
  if (n <= 0) return 0;
  std::memcpy(dest, receive_bytes_, size_t(n));
  std::memmove(receive_bytes_, receive_bytes_ + n, size_t(receive_count_ - n));
  receive_count_ -= n;
  return n;
}

void server_link::reset_buffers() {
  receive_count_ = 0;
  send_count_ = 0;
}

void server_link::close() {
  if (socket_ != -1) ::close(socket_);
  socket_ = -1;
  resolving_.reset();
  state_ = state::closed;
}

server_link::state server_link::fail(failure why, int error) {
  failure_ = why;
  failure_errno_ = error;
  return state_ = state::failed;
}

std::string server_link::failure_message() const {
  std::string reason;
  switch (failure_) {
    case failure::none: return "Unable to connect to server.";
    case failure::bad_port: reason = "not a port number (1 to 65535)"; break;
    case failure::bad_address: reason = "not a valid address"; break;
    case failure::no_socket: reason = std::string("no socket could be made (") + std::strerror(failure_errno_) + ")"; break;
    case failure::name_not_found: reason = "the name was not found"; break;
    case failure::refused: reason = "the connection was refused"; break;
    case failure::timed_out: reason = "no answer, the connection timed out"; break;
    case failure::other: reason = std::strerror(failure_errno_); break;
  }
  return "Unable to connect to server. " + host_ + " port " + std::to_string(port_) + ": " + reason + ".";
}

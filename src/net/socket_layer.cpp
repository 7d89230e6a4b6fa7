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

namespace {

struct byte_buffer {
  char bytes[net_buffer_size];
  int count = 0;
};

byte_buffer receive_buffer;
byte_buffer send_queue;

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

bool resolve(const std::string& host, in_addr& out) {
  if (!host.empty() && host[0] >= '0' && host[0] <= '9') return inet_pton(AF_INET, host.c_str(), &out) == 1;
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

bool net_startup() {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

int net_open(const std::string& host, int port, std::string_view identifier) {
  // Narrowed to 16 bits, a port out of range would connect somewhere else
  // (70000 lands on 4464); port 0 is nobody's.
  if (port < 1 || port > 65535) return -1;
  in_addr address{};
  if (!resolve(host, address)) return -1;
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    std::perror("Unable to create socket to open connection");
    return -1;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(uint16_t(port));
  peer.sin_addr = address;
  int rc;
  do {
    rc = ::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    std::perror("Unable to connect");
    ::close(s);
    return -1;
  }
  const int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) std::perror("Unable to set socket to non-blocking mode");
  net_reset_buffers();
  std::string line = identification_prefix;
  line.append(identifier);
  line += ' ';
  line += client_version;
  net_send_line(s, line);
  return s;
}

void net_send_line(int, std::string_view text) {
  const int n = int(std::min<size_t>(text.size(), size_t(net_buffer_size - send_queue.count)));
  std::memcpy(send_queue.bytes + send_queue.count, text.data(), size_t(n));
  send_queue.count += n;
  if (send_queue.count < net_buffer_size) send_queue.bytes[send_queue.count++] = '\n';
}

const char* net_poll(int socket) {
  pollfd p{};
  p.fd = socket;
  p.events = POLLIN | POLLOUT | POLLPRI;
  if (::poll(&p, 1, 0) <= 0) return nullptr;
  // Urgent data is the exceptional state a select() would report.
  if (p.revents & (POLLPRI | POLLNVAL)) return msg_abnormal_disconnect;

  // A hang-up or error also counts as readable: the receive then tells which.
  if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && receive_buffer.count < net_buffer_size) {
    const ssize_t got = ::recv(socket, receive_buffer.bytes + receive_buffer.count,
                               size_t(net_buffer_size - receive_buffer.count), 0);
    if (got > 0) {
      receive_buffer.count += int(got);
    } else if (got == 0) {
      return msg_closed_by_host;
    } else if (errno != 0 && !would_block(errno)) {
      return msg_closed_by_host;
    }
  }

  if ((p.revents & (POLLOUT | POLLERR)) && send_queue.count > 0) {
    const ssize_t sent = ::send(socket, send_queue.bytes, size_t(send_queue.count), MSG_NOSIGNAL);
    if (sent == send_queue.count) {
      send_queue.count = 0;
    } else if (sent == 0) {
      return msg_closed_by_host;
    } else if (sent < 0) {
      if (errno != 0 && !would_block(errno)) return msg_closed_by_host;
    } else {
      std::memmove(send_queue.bytes, send_queue.bytes + sent, size_t(send_queue.count - sent));
      send_queue.count -= int(sent);
    }
  }
  return nullptr;
}

int net_read(char* dest, int max) {
  const int n = std::min(receive_buffer.count, std::max(max, 0));
  if (n <= 0) return 0;
  std::memcpy(dest, receive_buffer.bytes, size_t(n));
  std::memmove(receive_buffer.bytes, receive_buffer.bytes + n, size_t(receive_buffer.count - n));
  receive_buffer.count -= n;
  return n;
}

void net_reset_buffers() {
  receive_buffer.count = 0;
  send_queue.count = 0;
}

void net_close(int socket) {
  if (socket != -1) ::close(socket);
}

int net_receive_count() { return receive_buffer.count; }
int net_send_count() { return send_queue.count; }
std::string_view net_send_queue() { return {send_queue.bytes, size_t(send_queue.count)}; }

/*
 * Runs a loopback HTTP/1.0 server for tests. The constructor binds and listens, and an acceptor
 * thread polls the listener and starts one thread per connection to run serve. serve reads the
 * request head and takes the path from the request line. It records the path and copies the route
 * under mutex_, optionally waits on stop_cv_ (hold, gate), then writes the response in one of
 * three ways. All shared state sits behind mutex_, and stop_cv_ wakes every waiter both on
 * release() and on destruction, so the destructor can join every thread.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// Loops because send may write fewer bytes than asked. It gives up quietly on an error or a zero
// return, so a client that hung up just gets a short response. MSG_NOSIGNAL keeps a closed peer
// from raising SIGPIPE.
void send_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Only the statuses these tests use get their reason phrase; any other, e.g. 500, goes out as
// "HTTP/1.0 500 Status".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

http_test_server::http_test_server(int port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// Order matters. stopping_ is set and waiters notified so held, gated, stalled and trickling
// responses end. shutdown then wakes the acceptor's poll, and the acceptor is joined before
// threads_ is walked, so no thread is appended during the joins.
http_test_server::~http_test_server() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  for (std::thread& t : threads_) t.join();
}

void http_test_server::set(const std::string& path, response r) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(r);
}

void http_test_server::set_file(const std::string& path, std::string body) {
  response r;
  r.body = std::move(body);
  set(path, std::move(r));
}

void http_test_server::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  stop_cv_.notify_all();
}

std::vector<std::string> http_test_server::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t http_test_server::request_count(const std::string& path) {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const std::string& r : requests_) n += r == path;
  return n;
}

int http_test_server::max_in_flight() {
  std::lock_guard lock(mutex_);
  return max_in_flight_;
}

// Polls with a 100 ms timeout instead of blocking in accept, so stopping_ is seen within that
// time. It is checked before each accept, so no connection is served once destruction has begun.
void http_test_server::accept_loop() {
  while (true) {
    pollfd p{listener_, POLLIN, 0};
    ::poll(&p, 1, 100);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (!(p.revents & POLLIN)) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

// Reads until the blank line that ends the head, until 16384 bytes, a 5-second silence or the peer
// closing; any request body is left unread. Example: "GET /f.ogg HTTP/1.0" gives spaces at 3 and
// 10 and the path "/f.ogg"; a head with fewer than two spaces gives "", which is recorded and
// normally answered with 404.
void http_test_server::serve(int fd) {
  std::string head;
  char buf[1024];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    head.append(buf, size_t(n));
  }
  const size_t sp1 = head.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
  const std::string path = sp2 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1);

  response r;
  bool found;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(path);
    // in_flight_ covers the hold and gate waits too, so two held requests overlapping make
    // max_in_flight_ 2.
    max_in_flight_ = std::max(max_in_flight_, ++in_flight_);
    auto it = routes_.find(path);
    found = it != routes_.end();
    if (found) r = it->second;
  }
  if (!found) r.status = 404, r.body = "not here";

  if (r.hold_ms > 0) {
    std::unique_lock lock(mutex_);
    stop_cv_.wait_for(lock, std::chrono::milliseconds(r.hold_ms), [this] { return stopping_; });
  }
  if (r.gated) {
    std::unique_lock lock(mutex_);
    stop_cv_.wait(lock, [this] { return stopping_ || released_; });
  }
  std::string out = "HTTP/1.0 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
  if (r.send_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "\r\n";
  // Sends the headers and the first half of the body, rounded down (5 of 11 bytes), then waits for
  // stop. Content-Length still states the full size, so the client sees a short body.
  if (r.stall) {
    out += r.body.substr(0, r.body.size() / 2);
    send_all(fd, out);
    std::unique_lock lock(mutex_);
    stop_cv_.wait(lock, [this] { return stopping_; });
  } else if (r.trickle_ms > 0) {
    send_all(fd, out);
    for (char c : r.body) {
      {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate returns true only when stopping_ became true, which ends the
        // trickle early.
        if (stop_cv_.wait_for(lock, std::chrono::milliseconds(r.trickle_ms), [this] { return stopping_; })) break;
      }
      // The client hung up: stop.
      if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
    }
  } else {
    out += r.body;
    send_all(fd, out);
  }
  {
    std::lock_guard lock(mutex_);
    --in_flight_;
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

// The demo world's web site: a tiny HTTP/1.0 server on 127.0.0.1 that serves
// the sound pack (files below "soundpack/" in its root folder) and a vote
// page, driven by the server's poll loop.  One request per connection; the
// answer goes out with its length and the connection is closed.
#pragma once

#include <poll.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// The whole answer to one request's bytes (request line and headers): the
// file below `root` for "GET /soundpack/...", the vote page for "GET /vote",
// 404 for anything else, 400 for a malformed request, 405 for other methods.
// Paths with "..", "//", a backslash or a control byte never reach a file.
std::string web_answer(std::string_view request, const std::string& root);

class WebSite {
 public:
  // `listen_fd` is a non-blocking listening socket.
  WebSite(int listen_fd, std::string root) : listen_fd_(listen_fd), root_(std::move(root)) {}
  ~WebSite();

  // Appends the descriptors to poll; `serve` gets the same span back.
  void add_poll_fds(std::vector<pollfd>& fds) const;
  void serve(const pollfd* fds, std::size_t count);

 private:
  struct Connection {
    std::string in;
    std::string out;
    bool answered = false;
  };
  void accept_all();
  // false: done with the connection.
  bool read_from(int fd, Connection& c);
  bool write_to(int fd, Connection& c);

  int listen_fd_;
  std::string root_;
  std::map<int, Connection> connections_;
};

}  // namespace demo

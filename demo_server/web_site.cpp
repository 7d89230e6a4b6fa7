/*
 * Serves a small HTTP/1.0 site of sound files and a vote page over non-blocking sockets, driven by
 * the caller's poll loop. add_poll_fds lists the listening socket first, then each connection,
 * asking for input until it is answered and for output after that. A connection reads until a
 * blank line ends the headers, builds its whole answer at once, writes it, and is closed once it
 * is sent or on an error.
 */
#include "web_site.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace demo {

namespace {

constexpr std::size_t max_request = 8192;
constexpr std::size_t max_connections = 32;

std::string answer(int status, std::string_view reason, std::string_view type, std::string_view body) {
  std::string out = "HTTP/1.0 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  out += "Content-Type: " + std::string(type) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

std::string not_found() { return answer(404, "Not Found", "text/plain", "not found\n"); }

// Plain names only: letters, digits and "-_./", no empty or dot-dot step.
bool plain_path(std::string_view path) {
  // Each step between slashes is checked. "soundpack/a.ogg" passes as "soundpack" and "a.ogg",
  // while a trailing or doubled slash produces an empty step and fails.
  if (path.empty() || path.size() > 200) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view step = path.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    for (char ch : step) {
      const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                      ch == '-' || ch == '_' || ch == '.';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

constexpr std::string_view vote_page =
    "<html><head><title>Vote for Varnholm</title></head><body>\n"
    "<h1>Thank you for voting for the Varnholm demo world!</h1>\n"
    "</body></html>\n";

}  // namespace

// Only the request line is read. For "GET /soundpack/rain.ogg HTTP/1.1", sp1 is 3 and sp2 is 23,
// so the target is the 19 bytes between them and the file is root + "/soundpack/rain.ogg".
std::string web_answer(std::string_view request, const std::string& root) {
  const std::size_t line_end = request.find("\r\n");
  const std::string_view line = request.substr(0, line_end);
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || !line.substr(sp2 + 1).starts_with("HTTP/1."))
    return answer(400, "Bad Request", "text/plain", "bad request\n");
  if (line.substr(0, sp1) != "GET") return answer(405, "Method Not Allowed", "text/plain", "GET only\n");
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (!target.starts_with("/")) return not_found();
  target.remove_prefix(1);
  if (target == "vote") return answer(200, "OK", "text/html", vote_page);
  if (!target.starts_with("soundpack/") || !plain_path(target)) return not_found();
  // The whole file is read into memory and sent as audio/ogg whatever its extension. An unopenable
  // file or a read error gives 404.
  std::ifstream in(root + "/" + std::string(target), std::ios::binary);
  if (!in) return not_found();
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return not_found();
  return answer(200, "OK", "audio/ogg", body);
}

WebSite::~WebSite() {
  for (const auto& [fd, c] : connections_) close(fd);
}

void WebSite::add_poll_fds(std::vector<pollfd>& fds) const {
  fds.push_back({listen_fd_, POLLIN, 0});
  for (const auto& [fd, c] : connections_) fds.push_back({fd, short(c.answered ? POLLOUT : POLLIN), 0});
}

void WebSite::serve(const pollfd* fds, std::size_t count) {
  if (count == 0) return;
  std::vector<int> finished;
  // Entry 0 must be the listening socket. The other entries are matched by descriptor, and any
  // that are not this site's connections are skipped.
  for (std::size_t i = 1; i < count; ++i) {
    if (!fds[i].revents) continue;
    auto it = connections_.find(fds[i].fd);
    if (it == connections_.end()) continue;
    Connection& c = it->second;
    const bool keep = c.answered ? write_to(it->first, c) : read_from(it->first, c);
    if (!keep) finished.push_back(it->first);
  }
  for (int fd : finished) {
    connections_.erase(fd);
    close(fd);
  }
  // Accepting after the closes lets freed slots count towards max_connections.
  if (fds[0].revents & POLLIN) accept_all();
}

void WebSite::accept_all() {
  for (;;) {
    const int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const int flags = fcntl(fd, F_GETFL, 0);
    // Past the limit, or when the descriptor cannot be made non-blocking, the connection is closed
    // without an answer.
    if (connections_.size() >= max_connections || flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
      close(fd);
      continue;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    connections_.emplace(fd, Connection{});
  }
}

bool WebSite::read_from(int fd, Connection& c) {
  char buf[2048];
  const ssize_t n = recv(fd, buf, sizeof buf, 0);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  if (n == 0) return false;
  c.in.append(buf, std::size_t(n));
  // Without the header-ending blank line, the buffer keeps growing until it passes 8192 bytes; a
  // request that reaches that point gets a 400 answer.
  if (c.in.find("\r\n\r\n") == std::string::npos) {
    if (c.in.size() <= max_request) return true;
    c.out = answer(400, "Bad Request", "text/plain", "request too long\n");
  } else {
    c.out = web_answer(c.in, root_);
  }
  c.answered = true;
  // The answer is written at once, and only what does not fit waits for POLLOUT.
  return write_to(fd, c);
}

bool WebSite::write_to(int fd, Connection& c) {
  while (!c.out.empty()) {
    const ssize_t n = send(fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The connection is kept only when the socket would block with bytes still waiting.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return false;  // all sent: close
}

}  // namespace demo

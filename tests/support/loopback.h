// A real TCP peer on 127.0.0.1 for tests: listens on a free port, accepts one
// client, and reads and writes with bounded waits so a failing test ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class loopback_server {
 public:
  loopback_server();
  ~loopback_server();
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;

  int port() const { return port_; }
  // Clients accepted from now on get a receive buffer of about `bytes`, so
  // a client's writes fill it soon while this server does not read.
  void set_receive_buffer(int bytes);
  // Waits up to `timeout_ms` for the client; false if none came.
  bool accept_client(int timeout_ms = 5000);
  void send(std::string_view bytes);
  // Reads what arrives until `bytes` have come or `timeout_ms` passed.
  std::string receive(size_t bytes, int timeout_ms = 5000);
  // Everything that arrives within `quiet_ms` of silence.
  std::string receive_available(int quiet_ms = 100);
  // True once the client has closed its end (everything it sent was read).
  bool peer_closed();
  void close_client();
  void close_listener();

 private:
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 with nothing listening on it.
int refused_port();

// A listener on 127.0.0.1 that never accepts, with its accept queue already
// full: a new handshake gets no answer, as from a host that is down or
// overloaded.
class backlogged_listener {
 public:
  backlogged_listener();
  ~backlogged_listener();
  backlogged_listener(const backlogged_listener&) = delete;
  backlogged_listener& operator=(const backlogged_listener&) = delete;
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// Plain TCP under the link: a connect that never blocks the caller (a name
// is resolved on a thread of its own), a time-out for the whole attempt,
// then non-blocking receives and sends straight on the socket.
#pragma once

#include <memory>

#include "net/transport.h"

class tcp_transport final : public transport {
 public:
  tcp_transport() = default;
  ~tcp_transport() override { close(); }

  // `host` is dotted IPv4 when it starts with a digit, else a name (first
  // IPv4 answer). False for a port outside 1..65535, a malformed dotted
  // address or no socket.
  bool start(const std::string& host, int port, std::chrono::milliseconds timeout) override;
  state progress() override;
  state current() const override { return state_; }
  failure why_failed() const override { return failure_; }
  int failure_errno() const override { return failure_errno_; }

  readiness check() override;
  int read(char* dest, int max) override;
  int write(const char* bytes, int count) override;
  // Every byte received goes straight out: the socket's readability tells all.
  int buffered() const override { return 0; }
  int descriptor() const override { return socket_; }
  void close() override;

 private:
  struct resolution;
  bool start_handshake(unsigned long address);
  state fail(failure why, int error = 0);

  int socket_ = -1;
  int port_ = 0;
  failure failure_ = failure::none;
  int failure_errno_ = 0;
  state state_ = state::closed;
  std::shared_ptr<resolution> resolving_;
  std::chrono::steady_clock::time_point deadline_{};
};

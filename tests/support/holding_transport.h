// A transport over real TCP that, like a decrypting layer, takes in all the
// socket has at each read but hands out only a few bytes: the rest waits in
// it while the socket has nothing more to announce.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "net/tcp_transport.h"

class holding_transport final : public transport {
 public:
  explicit holding_transport(int per_read) : per_read_(per_read) {}

  bool start(const std::string& host, int port, std::chrono::milliseconds timeout) override {
    held_.clear();
    ended_ = false;
    return tcp_.start(host, port, timeout);
  }
  state progress() override { return tcp_.progress(); }
  state current() const override { return tcp_.current(); }
  failure why_failed() const override { return tcp_.why_failed(); }
  int failure_errno() const override { return tcp_.failure_errno(); }
  readiness check() override { return tcp_.check(); }
  int read(char* dest, int max) override {
    char chunk[4096];
    for (int n; !ended_ && (n = tcp_.read(chunk, sizeof chunk)) != 0;) {
      if (n == gone) ended_ = true;
      else held_.append(chunk, size_t(n));
    }
    if (held_.empty()) return ended_ ? gone : 0;
    const int n = std::min({max, per_read_, int(held_.size())});
    std::memcpy(dest, held_.data(), size_t(n));
    held_.erase(0, size_t(n));
    return n;
  }
  int write(const char* bytes, int count) override { return tcp_.write(bytes, count); }
  int buffered() const override { return int(held_.size()); }
  int descriptor() const override { return tcp_.descriptor(); }
  void close() override { tcp_.close(); }

 private:
  tcp_transport tcp_;
  int per_read_;
  std::string held_;
  bool ended_ = false;
};

// What carries the link's bytes: a connection that is started, finished in
// the background, then read and written without ever blocking the caller.
// The plain one is TCP (`tcp_transport`); a layer that encrypts goes in its
// place without the link or the frame changing.
#pragma once

#include <chrono>
#include <string>

class transport {
 public:
  enum class state { closed, connecting, connected, failed };
  // Why the last attempt failed.
  // The last three come from a layer that encrypts: its handshake failed,
  // the peer's certificate is not vouched for and not yet trusted by the
  // player, or it differs from the one the player trusted.
  enum class failure {
    none, bad_port, bad_address, no_socket, name_not_found, refused, timed_out, other,
    secure_handshake, untrusted_certificate, changed_certificate
  };
  // What one zero-timeout look at a connected transport found. `broken`:
  // the connection is in a state nothing can be read or written in.
  struct readiness {
    bool readable = false;
    bool writable = false;
    bool broken = false;
  };
  // What `read` and `write` return when the connection is gone.
  static constexpr int gone = -1;

  transport() = default;
  transport(const transport&) = delete;
  transport& operator=(const transport&) = delete;
  virtual ~transport() = default;

  // Starts connecting to `host`:`port`, giving up after `timeout`. False
  // when the attempt cannot even start; otherwise `progress` finishes it.
  virtual bool start(const std::string& host, int port, std::chrono::milliseconds timeout) = 0;
  // Advances an attempt: connected, still connecting, or failed.
  virtual state progress() = 0;
  virtual state current() const = 0;
  virtual failure why_failed() const = 0;
  // The system's error number behind the failure, 0 when there is none.
  virtual int failure_errno() const = 0;
  // What the player is told about a failure the reason alone does not
  // explain (a layer's own words), or empty.
  virtual std::string failure_detail() const { return {}; }
  // Why a connected transport's `read` or `write` last gave `gone`, when the
  // peer did not simply close: empty for a plain end.
  virtual std::string end_detail() const { return {}; }

  virtual readiness check() = 0;
  // Bytes moved (up to `max` / `count`), 0 when none can move now, `gone`
  // when the connection has ended.
  virtual int read(char* dest, int max) = 0;
  virtual int write(const char* bytes, int count) = 0;
  // Bytes this transport has already taken from the connection and not yet
  // handed out: `read` gives them without the descriptor becoming readable
  // again, so whoever waits on the descriptor must read these first.
  virtual int buffered() const = 0;
  // What to watch for readability; -1 when there is no connection.
  virtual int descriptor() const = 0;
  // Ends the connection or attempt; the failure reason stays.
  virtual void close() = 0;
};

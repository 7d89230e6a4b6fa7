// An encrypting layer over plain TCP: the TCP attempt as usual, then a TLS
// handshake that never blocks the caller and is finished in `progress`,
// within the same time-out as the whole attempt. The peer's certificate is
// checked against the system's trust store (or the file SSL_CERT_FILE names,
// as OpenSSL's tools do); one nobody vouches for is accepted only when the
// player trusted its fingerprint for that host and port before.
#pragma once

#include <string>

#include "net/tcp_transport.h"

class known_hosts;
struct gnutls_session_int;
struct gnutls_certificate_credentials_st;

// What the player is asked about a certificate that did not verify.
struct certificate_question {
  std::string host;
  int port = 0;
  std::string reason;       // why it did not verify, in the library's words
  std::string fingerprint;  // SHA-256 of the certificate, "AB:CD:..."
};

class tls_transport final : public transport {
 public:
  // `trusted`: the fingerprints the player trusted; it outlives the transport.
  explicit tls_transport(known_hosts& trusted);
  ~tls_transport() override;

  bool start(const std::string& host, int port, std::chrono::milliseconds timeout) override;
  state progress() override;
  state current() const override { return state_; }
  failure why_failed() const override { return failure_; }
  int failure_errno() const override { return failure_errno_; }
  std::string failure_detail() const override { return detail_; }
  std::string end_detail() const override { return end_detail_; }

  readiness check() override;
  int read(char* dest, int max) override;
  int write(const char* bytes, int count) override;
  // Bytes the library took in and has not handed out yet
  // (gnutls_record_check_pending): the socket will not announce them again.
  int buffered() const override;
  int descriptor() const override { return state_ == state::connected ? tcp_.descriptor() : -1; }
  void close() override;

  // After a failure for an untrusted certificate: what to ask the player.
  const certificate_question& question() const { return question_; }
  // The protocol and cipher of the connection ("TLS1.3, AES-256-GCM").
  const std::string& description() const { return description_; }

 private:
  bool begin_session();
  state finish_handshake();
  state fail(failure why, std::string detail = {}, int error = 0);
  void end_session();

  tcp_transport tcp_;
  known_hosts& trusted_;
  gnutls_session_int* session_ = nullptr;
  gnutls_certificate_credentials_st* credentials_ = nullptr;
  std::string host_;
  int port_ = 0;
  state state_ = state::closed;
  failure failure_ = failure::none;
  int failure_errno_ = 0;
  std::string detail_;
  std::string end_detail_;
  certificate_question question_;
  std::string description_;
  std::chrono::steady_clock::time_point deadline_{};
  // A record's plaintext is at most 16 KiB: a write offers no more at once.
  static constexpr int max_record = 16384;
  bool ended_ = false;
  // GnuTLS has taken (encrypted) this many bytes of a write that would
  // have blocked; the same bytes are offered again until they are out.
  int pending_write_ = 0;
};

// The trust store file a player or a test named: SSL_CERT_FILE when set and
// not empty, else empty (the system's store).
std::string trust_file_from_environment();

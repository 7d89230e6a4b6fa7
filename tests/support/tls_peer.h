// The server side of a real TLS connection on 127.0.0.1 for tests: listens
// on a free port, accepts one client and runs GnuTLS on it with bounded
// waits, so that a test (with the server on its own thread) always ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct gnutls_session_int;
struct gnutls_certificate_credentials_st;

class tls_peer {
 public:
  // The certificate and key files it shows.
  tls_peer(const std::string& cert_file, const std::string& key_file);
  ~tls_peer();
  tls_peer(const tls_peer&) = delete;
  tls_peer& operator=(const tls_peer&) = delete;

  int port() const { return port_; }
  // Clients accepted from now on get a receive buffer of about `bytes`.
  void set_receive_buffer(int bytes);
  // Shows another certificate to the next client.
  void use_certificate(const std::string& cert_file, const std::string& key_file);
  // Accepts the client and finishes the handshake; false on failure or
  // after `timeout_ms`.
  bool accept_and_handshake(int timeout_ms = 5000);
  // Accepts a TCP client without any TLS (for a stalling or plaintext peer).
  bool accept_plain(int timeout_ms = 5000);
  bool send(std::string_view bytes);
  // Each piece its own record, all in one write to the socket.
  bool send_records(const std::vector<std::string>& pieces);
  // Plain bytes straight on the socket, past the TLS layer.
  bool send_raw(std::string_view bytes);
  // Decrypted bytes until `count` have come or `timeout_ms` passed.
  std::string receive(size_t count, int timeout_ms = 5000);
  void close_client();

 private:
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
  gnutls_session_int* session_ = nullptr;
  gnutls_certificate_credentials_st* credentials_ = nullptr;
};

/*
 * Acts as a TLS server for one client at a time on a kernel-chosen loopback port, using GnuTLS
 * over the accepted socket. The constructor loads credentials and starts listening.
 * accept_and_handshake or accept_plain takes a client. send, send_records, send_raw and receive
 * then use session_ and client_. close_client releases those two, while the listener and
 * credentials stay for the next client. Calls that use session_ need a completed
 * accept_and_handshake.
 */
#include "support/tls_peer.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Polls `fd` for `events` only for the time left before `until`; returns false once the deadline
// has passed or when nothing arrived.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, int(left.count())) > 0;
}

}  // namespace

tls_peer::tls_peer(const std::string& cert_file, const std::string& key_file) {
  use_certificate(cert_file, key_file);
  // SOCK_CLOEXEC keeps the descriptor out of programs that the test process starts.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener_, 4);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  // The address was zero-initialised, so it bound port 0, and the kernel's choice is read back
  // here.
  port_ = ntohs(a.sin_port);
}

tls_peer::~tls_peer() {
  close_client();
  if (listener_ != -1) ::close(listener_);
  gnutls_certificate_free_credentials(credentials_);
}

void tls_peer::set_receive_buffer(int bytes) {
  ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void tls_peer::use_certificate(const std::string& cert_file, const std::string& key_file) {
  // Freeing before allocating lets repeated calls replace the credentials that the next
  // accept_and_handshake attaches.
  if (credentials_) gnutls_certificate_free_credentials(credentials_);
  gnutls_certificate_allocate_credentials(&credentials_);
  gnutls_certificate_set_x509_key_file(credentials_, cert_file.c_str(), key_file.c_str(), GNUTLS_X509_FMT_PEM);
}

bool tls_peer::accept_plain(int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  if (!wait_for(listener_, POLLIN, until)) return false;
  client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  return client_ != -1;
}

bool tls_peer::accept_and_handshake(int timeout_ms) {
  if (!accept_plain(timeout_ms)) return false;
  // The session is created only after a client is accepted, and it is tied to that client's
  // descriptor.
  gnutls_init(&session_, GNUTLS_SERVER);
  gnutls_set_default_priority(session_);
  gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, credentials_);
  gnutls_transport_set_int(session_, client_);
  // The handshake timeout makes the blocking handshake give up after timeout_ms.
  gnutls_handshake_set_timeout(session_, unsigned(timeout_ms));
  int rc;
  do rc = gnutls_handshake(session_);
  while (rc < 0 && !gnutls_error_is_fatal(rc));
  return rc == 0;
}

bool tls_peer::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = gnutls_record_send(session_, bytes.data(), bytes.size());
    // Retry codes resend the same bytes; a partial send removes only what went out.
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool tls_peer::send_records(const std::vector<std::string>& pieces) {
  // Corking collects each piece as its own record in GnuTLS's buffer, and the uncork with
  // GNUTLS_RECORD_WAIT writes them all out together.
  gnutls_record_cork(session_);
  for (const std::string& piece : pieces)
    if (gnutls_record_send(session_, piece.data(), piece.size()) != ssize_t(piece.size())) return false;
  return gnutls_record_uncork(session_, GNUTLS_RECORD_WAIT) >= 0;
}

bool tls_peer::send_raw(std::string_view bytes) {
  // These bytes bypass the session, so the client's TLS layer has to parse them as record data.
  return ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

std::string tls_peer::receive(size_t count, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string got;
  char chunk[4096];
  while (got.size() < count) {
    // Records already decrypted inside GnuTLS do not make the socket readable, so the poll is
    // skipped while any are pending.
    if (gnutls_record_check_pending(session_) == 0 && !wait_for(client_, POLLIN, until)) break;
    const ssize_t n = gnutls_record_recv(session_, chunk, sizeof chunk);
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
    if (n <= 0) break;
    got.append(chunk, size_t(n));
  }
  return got;
}

void tls_peer::close_client() {
  // Both are reset, so repeated calls and the destructor skip them.
  if (session_) gnutls_deinit(session_);
  session_ = nullptr;
  if (client_ != -1) ::close(client_);
  client_ = -1;
}

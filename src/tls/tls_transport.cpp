/*
 * Runs a secure connection over the TCP transport `tcp_` with a non-blocking GnuTLS session. start
 * opens TCP, then each progress call advances it: once TCP is up it builds the session, then steps
 * the handshake until success, a fatal error or the shared deadline. A certificate that fails
 * verification still connects if its SHA-256 fingerprint matches the known_hosts entry; otherwise
 * the failure is recorded, with `question_` filled when no entry exists. read, write and check
 * work only when connected; close and fail free the session and credentials.
 */
#include "tls/tls_transport.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tls/known_hosts.h"

namespace {

bool is_address_literal(const std::string& host) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// These codes mean the call did not finish and should be made again later; they are never
// failures.
bool retry(ssize_t rc) { return rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED; }

std::string hex_fingerprint(const gnutls_datum_t& der) {
  unsigned char digest[32];
  size_t size = sizeof digest;
  // On failure the result is empty, which never counts as verified and never matches a stored
  // entry.
  if (gnutls_fingerprint(GNUTLS_DIG_SHA256, &der, digest, &size) < 0) return {};
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (i) out += ':';
    out += hex[digest[i] >> 4];
    // Each digest byte becomes two uppercase hex digits, with colons between bytes: 0x0A, 0xFF
    // gives "0A:FF".
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace

std::string trust_file_from_environment() {
  const char* file = std::getenv("SSL_CERT_FILE");
  return file ? file : "";
}

tls_transport::tls_transport(known_hosts& trusted) : trusted_(trusted) {}

tls_transport::~tls_transport() { close(); }

bool tls_transport::start(const std::string& host, int port, std::chrono::milliseconds timeout) {
  // Closing first means a reused transport drops any earlier session before the state and results
  // of the last attempt are reset.
  close();
  host_ = host;
  port_ = port;
  failure_ = failure::none;
  failure_errno_ = 0;
  detail_.clear();
  end_detail_.clear();
  question_ = {};
  description_.clear();
  // One deadline covers both the TCP connect and the whole handshake; progress checks it after
  // each unfinished handshake step.
  deadline_ = std::chrono::steady_clock::now() + timeout;
  if (!tcp_.start(host, port, timeout)) {
    failure_ = tcp_.why_failed();
    failure_errno_ = tcp_.failure_errno();
    return false;
  }
  state_ = state::connecting;
  return true;
}

bool tls_transport::begin_session() {
  // On any failure here, fail calls end_session, which frees whatever was already allocated.
  if (gnutls_certificate_allocate_credentials(&credentials_) < 0) return false;
  const std::string trust_file = trust_file_from_environment();
  // Like OpenSSL's tools: a named file is the whole trust store.
  const int loaded = trust_file.empty()
                         ? gnutls_certificate_set_x509_system_trust(credentials_)
                         : gnutls_certificate_set_x509_trust_file(credentials_, trust_file.c_str(), GNUTLS_X509_FMT_PEM);
  if (loaded < 0) {
    // No store at all: every certificate then goes to the player's list.
  }
  if (gnutls_init(&session_, GNUTLS_CLIENT | GNUTLS_NONBLOCK) < 0) {
    session_ = nullptr;
    return false;
  }
  if (gnutls_set_default_priority(session_) < 0 ||
      gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, credentials_) < 0)
    return false;
  // Names only: an address is not a server name.
  if (!is_address_literal(host_)) gnutls_server_name_set(session_, GNUTLS_NAME_DNS, host_.data(), host_.size());
  // GnuTLS reads and writes the TCP socket's descriptor directly.
  gnutls_transport_set_int(session_, tcp_.descriptor());
  return true;
}

transport::state tls_transport::progress() {
  if (state_ != state::connecting) return state_;
  // No session means TCP was still connecting; the session is created once, on the first progress
  // call that finds TCP connected.
  if (!session_) {
    switch (tcp_.progress()) {
      case state::connecting: return state_;
      case state::connected: break;
      case state::failed:
      case state::closed:
        failure_errno_ = tcp_.failure_errno();
        return fail(tcp_.why_failed(), {}, failure_errno_);
    }
    if (!begin_session()) return fail(failure::secure_handshake, "the secure connection could not be set up");
  }
  const int rc = gnutls_handshake(session_);
  if (rc == GNUTLS_E_SUCCESS) return finish_handshake();
  // A retry code or a non-fatal error is not a failure; it falls through to the deadline check and
  // another progress call.
  if (rc < 0 && !retry(rc) && gnutls_error_is_fatal(rc))
    return fail(failure::secure_handshake, std::string("the secure handshake failed (") + gnutls_strerror(rc) + ")");
  if (std::chrono::steady_clock::now() >= deadline_) return fail(failure::timed_out);
  return state_;
}

transport::state tls_transport::finish_handshake() {
  unsigned int size = 0;
  const gnutls_datum_t* chain = gnutls_certificate_get_peers(session_, &size);
  if (!chain || size == 0) return fail(failure::secure_handshake, "the server showed no certificate");
  const std::string print = hex_fingerprint(chain[0]);
  unsigned int status = 0;
  const int rc = gnutls_certificate_verify_peers3(session_, host_.c_str(), &status);
  // Verification checks the chain against the loaded store and the host name; it passes only with
  // no error, no status flags and a fingerprint.
  if (rc == 0 && status == 0 && !print.empty()) {
    state_ = state::connected;
  } else {
    std::string reason;
    gnutls_datum_t text{};
    if (rc < 0) {
      reason = gnutls_strerror(rc);
    } else if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) >= 0) {
      reason.assign(reinterpret_cast<const char*>(text.data), text.size);
      gnutls_free(text.data);
    }
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    if (reason.empty()) reason = "The certificate could not be verified";
    const std::optional<std::string> known = trusted_.fingerprint(host_, port_);
    // A stored fingerprint that matches lets a certificate that failed verification connect; a
    // different one is refused outright.
    if (known && !print.empty() && *known == print) {
      state_ = state::connected;
    } else if (known) {
      return fail(failure::changed_certificate,
                  "THE SERVER'S CERTIFICATE HAS CHANGED since you chose to trust it. It may be an impostor, so the "
                  "connection was refused. Trusted SHA-256 fingerprint: " +
                      *known + "; offered now: " + print);
    } else {
      // With no entry, `question_` keeps host, port, reason and fingerprint for the player to
      // decide on.
      question_ = {host_, port_, reason, print};
      return fail(failure::untrusted_certificate, "the server's certificate is not trusted: " + reason);
    }
  }
  // Reached only when connected; the description names the protocol version and cipher, with
  // fallbacks when either name is missing.
  const char* protocol = gnutls_protocol_get_name(gnutls_protocol_get_version(session_));
  const char* cipher = gnutls_cipher_get_name(gnutls_cipher_get(session_));
  description_ = std::string(protocol ? protocol : "TLS") + ", " + (cipher ? cipher : "unknown cipher");
  return state_;
}

transport::readiness tls_transport::check() {
  if (state_ != state::connected) return {};
  return tcp_.check();
}

int tls_transport::read(char* dest, int max) {
  if (state_ != state::connected) return gone;
  // Records are read until `dest` is full or the library has nothing more;
  // then either the socket's readability tells of the next record, or what
  // the library still holds counts in `buffered`.
  int n = 0;
  // Once `ended_` is set, no more receives happen. Bytes read before the end are returned first:
  // 100 bytes and then a close return 100, and the next call returns gone.
  while (!ended_ && n < max) {
    const ssize_t got = gnutls_record_recv(session_, dest + n, size_t(max - n));
    if (got > 0) {
      n += int(got);
      continue;
    }
    if (got == 0 || got == GNUTLS_E_PREMATURE_TERMINATION) {
      ended_ = true;  // the peer closed, with or without saying so
    } else if (got < 0 && !retry(got) && gnutls_error_is_fatal(int(got))) {
      ended_ = true;
      end_detail_ = std::string("the secure connection broke (") + gnutls_strerror(int(got)) + ")";
    }
    break;
  }
  if (n == 0 && ended_) return gone;
  return n;
}

int tls_transport::write(const char* bytes, int count) {
  if (state_ != state::connected) return gone;
  // A write that would have blocked is finished with the same bytes (GnuTLS
  // asks for an empty call); the caller still has them at its front.
  const bool again = pending_write_ > 0;
  // Example: 300 bytes offered meet GNUTLS_E_AGAIN, so 0 is returned and `pending_write_` becomes
  // 300. The next call sends empty, GnuTLS returns 300, and the caller drops those 300 from its
  // front.
  const int offered = again ? pending_write_ : std::min(count, max_record);
  const ssize_t sent = again ? gnutls_record_send(session_, nullptr, 0) : gnutls_record_send(session_, bytes, size_t(offered));
  if (sent > 0) {
    pending_write_ = 0;
    return int(sent);
  }
  if (retry(sent)) {
    pending_write_ = offered;
    return 0;
  }
  // Here `pending_write_` is left unchanged.
  if (sent < 0 && !gnutls_error_is_fatal(int(sent))) return 0;
  end_detail_ = std::string("the secure connection broke (") + gnutls_strerror(int(sent)) + ")";
  return gone;
}

int tls_transport::buffered() const {
  if (state_ != state::connected || !session_) return 0;
  // These are decrypted bytes the library already holds, which the socket's readability cannot
  // show.
  return int(gnutls_record_check_pending(session_));
}

// Clearing `pending_write_` and `ended_` here lets the next session start with no state left from
// this one.
void tls_transport::end_session() {
  if (session_) gnutls_deinit(session_);
  session_ = nullptr;
  if (credentials_) gnutls_certificate_free_credentials(credentials_);
  credentials_ = nullptr;
  pending_write_ = 0;
  ended_ = false;
}

void tls_transport::close() {
  // A polite end where the socket takes it at once; never waits.
  if (session_ && state_ == state::connected) gnutls_bye(session_, GNUTLS_SHUT_WR);
  end_session();
  tcp_.close();
  state_ = state::closed;
}

// The socket is closed and the session freed, while host, port and `question_` stay for the
// caller. It returns the failed state, so callers can return its result directly.
transport::state tls_transport::fail(failure why, std::string detail, int error) {
  end_session();
  tcp_.close();
  failure_ = why;
  failure_errno_ = error;
  detail_ = std::move(detail);
  return state_ = state::failed;
}

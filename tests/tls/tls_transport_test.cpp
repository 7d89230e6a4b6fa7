#include "tls/tls_transport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "net/socket_layer.h"
#include "support/loopback.h"
#include "support/tls_peer.h"
#include "tls/known_hosts.h"

namespace {

const std::string certs = VARNHOLM_CERT_DIR;
const std::string identifier = "DFLT0123456789abcdef0123456789ab";
const std::string ident_line = "_Brack " + identifier + " 0.988-w32-pl1\n";

// Names the trust store for one test (SSL_CERT_FILE), or takes it away.
struct trust_file {
  explicit trust_file(const std::string& file) {
    if (file.empty()) unsetenv("SSL_CERT_FILE");
    else setenv("SSL_CERT_FILE", file.c_str(), 1);
  }
  ~trust_file() { unsetenv("SSL_CERT_FILE"); }
};

server_link::state finish(server_link& link) {
  for (int i = 0; i < 2500 && link.progress() == server_link::state::connecting; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return link.current();
}

// Polls until `want` bytes were read or the link reports an end.
const char* read_until(server_link& link, std::string& got, size_t want) {
  char chunk[net_buffer_size];
  for (int i = 0; i < 1000 && got.size() < want; ++i) {
    if (const char* m = link.poll()) return m;
    for (int n; (n = link.read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
    if (got.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return nullptr;
}

struct tls_link : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(net_startup()); }
  std::unique_ptr<server_link> make_link() {
    auto carrier = std::make_unique<tls_transport>(trusted);
    transport_ = carrier.get();
    return std::make_unique<server_link>(std::move(carrier));
  }
  known_hosts trusted;
  tls_transport* transport_ = nullptr;
};

}  // namespace

// The text goes both ways encrypted; the certificate is vouched for by the
// authority SSL_CERT_FILE names, by address and by name, without asking.
TEST_F(tls_link, HandshakeThenTextBothWaysUnderTheNamedTrustStore) {
  trust_file ca(certs + "/ca.pem");
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
    std::string heard;
    std::thread peer([&] {
      if (!server.accept_and_handshake()) return;
      heard = server.receive(ident_line.size());
      server.send("Welcome, traveller.\r\n");
    });
    auto link = make_link();
    ASSERT_TRUE(link->open(host, server.port(), identifier));
    EXPECT_EQ(finish(*link), server_link::state::connected) << link->failure_message();
    std::string got;
    EXPECT_EQ(read_until(*link, got, 21), nullptr);
    peer.join();
    EXPECT_EQ(heard, ident_line);
    EXPECT_EQ(got, "Welcome, traveller.\r\n");
    EXPECT_NE(transport_->description().find("TLS"), std::string::npos) << transport_->description();
    EXPECT_TRUE(transport_->question().fingerprint.empty());
  }
}

// SSL_CERT_FILE is the whole store: a file holding some other certificate
// vouches for nothing the authority signed.
TEST_F(tls_link, TheNamedFileReplacesTheTrustStore) {
  trust_file other(certs + "/other.pem");
  tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
  std::thread peer([&] { server.accept_and_handshake(); });
  auto link = make_link();
  ASSERT_TRUE(link->open("127.0.0.1", server.port(), identifier));
  EXPECT_EQ(finish(*link), server_link::state::failed);
  peer.join();
  EXPECT_EQ(link->why_failed(), server_link::failure::untrusted_certificate);
}

// Trust on first use: the unknown certificate is refused with a question
// (host, reason, fingerprint); once trusted it is accepted without one, from
// the file too; another certificate on the same host and port is refused
// with a warning and no question.
TEST_F(tls_link, UntrustedCertificateAsksOnceAndAChangedOneIsRefused) {
  trust_file none("");
  const std::string file = (std::filesystem::temp_directory_path() / ("known_hosts_" + std::to_string(getpid()))).string();
  std::filesystem::remove(file);
  known_hosts stored(file);
  auto carrier = std::make_unique<tls_transport>(stored);
  tls_transport& tls = *carrier;
  server_link link(std::move(carrier));
  tls_peer server(certs + "/server.pem", certs + "/server-key.pem");

  auto attempt = [&] {
    std::thread peer([&] { server.accept_and_handshake(2000); });
    EXPECT_TRUE(link.open("127.0.0.1", server.port(), identifier));
    const auto end = finish(link);
    peer.join();
    server.close_client();
    return end;
  };

  ASSERT_EQ(attempt(), server_link::state::failed);
  EXPECT_EQ(link.why_failed(), server_link::failure::untrusted_certificate);
  const certificate_question asked = tls.question();
  EXPECT_EQ(asked.host, "127.0.0.1");
  EXPECT_EQ(asked.port, server.port());
  EXPECT_FALSE(asked.reason.empty());
  EXPECT_EQ(asked.fingerprint.size(), 32u * 3 - 1) << asked.fingerprint;
  EXPECT_NE(link.failure_message().find("not trusted"), std::string::npos) << link.failure_message();

  ASSERT_TRUE(stored.trust(asked.host, asked.port, asked.fingerprint));
  ASSERT_EQ(attempt(), server_link::state::connected) << link.failure_message();
  EXPECT_TRUE(tls.question().fingerprint.empty()) << "no second question";
  link.close();
  EXPECT_EQ(known_hosts(file).fingerprint("127.0.0.1", server.port()), asked.fingerprint) << "kept in the file";

  server.use_certificate(certs + "/other.pem", certs + "/other-key.pem");
  ASSERT_EQ(attempt(), server_link::state::failed);
  EXPECT_EQ(link.why_failed(), server_link::failure::changed_certificate);
  EXPECT_TRUE(tls.question().fingerprint.empty()) << "a changed certificate is not put to the player";
  EXPECT_NE(link.failure_message().find("CHANGED"), std::string::npos) << link.failure_message();
  EXPECT_NE(link.failure_message().find(asked.fingerprint), std::string::npos);
  EXPECT_EQ(known_hosts(file).fingerprint("127.0.0.1", server.port()), asked.fingerprint) << "the trusted one stays";
  std::filesystem::remove(file);
}

// A peer that accepts the connection and never answers the handshake: the
// attempt's time-out ends it, the caller never waits.
TEST_F(tls_link, AHandshakeThatStallsHitsTheTimeout) {
  loopback_server silent;
  auto link = make_link();
  link->set_connect_timeout(std::chrono::milliseconds(200));
  ASSERT_TRUE(link->open("127.0.0.1", silent.port(), identifier));
  ASSERT_TRUE(silent.accept_client());
  EXPECT_EQ(link->progress(), server_link::state::connecting);
  EXPECT_EQ(finish(*link), server_link::state::failed);
  EXPECT_EQ(link->why_failed(), server_link::failure::timed_out);
  EXPECT_EQ(link->socket(), -1);
}

// Plain text where the handshake should be, and plain text after it, end
// the connection with a message naming the secure connection.
TEST_F(tls_link, PlaintextFromTheServerFailsCleanly) {
  trust_file ca(certs + "/ca.pem");
  {
    tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
    std::thread peer([&] {
      if (server.accept_plain()) server.send_raw("Welcome to a plain old server!\r\n\r\nBy what name?\r\n");
    });
    auto link = make_link();
    ASSERT_TRUE(link->open("127.0.0.1", server.port(), identifier));
    EXPECT_EQ(finish(*link), server_link::state::failed);
    peer.join();
    EXPECT_EQ(link->why_failed(), server_link::failure::secure_handshake);
    EXPECT_NE(link->failure_message().find("secure handshake failed"), std::string::npos) << link->failure_message();
  }
  {
    tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
    std::thread peer([&] {
      if (server.accept_and_handshake()) server.send_raw(std::string("\x17\x03\x03\x00\x20", 5) + "garbage that is no record at all");
    });
    auto link = make_link();
    ASSERT_TRUE(link->open("127.0.0.1", server.port(), identifier));
    ASSERT_EQ(finish(*link), server_link::state::connected);
    peer.join();
    std::string got;
    const char* end = read_until(*link, got, 1);
    ASSERT_NE(end, nullptr);
    EXPECT_NE(std::string(end).find("secure connection broke"), std::string::npos) << end;
    EXPECT_EQ(got, "");
  }
}

// What GnuTLS took from the socket and `read` had no room for (the next
// record of the same write) is handed out later with the socket quiet:
// `buffered` counts it, as the frame's socket watch needs.
TEST_F(tls_link, DecryptedBytesHeldByTheLayerAreReadWithoutTheSocketStirring) {
  trust_file ca(certs + "/ca.pem");
  tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
  std::thread peer([&] {
    if (server.accept_and_handshake()) server.send_records({"abc", "defghij"});
  });
  tls_transport tls(trusted);
  ASSERT_TRUE(tls.start("127.0.0.1", server.port(), std::chrono::milliseconds(5000)));
  for (int i = 0; i < 2500 && tls.progress() == transport::state::connecting; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(tls.current(), transport::state::connected);
  peer.join();

  char got[16] = {};
  int n = 0;
  for (int i = 0; i < 1000 && n == 0; ++i) {
    pollfd p{tls.descriptor(), POLLIN, 0};
    if (::poll(&p, 1, 5) > 0) n = tls.read(got, 3);
  }
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  EXPECT_EQ(tls.buffered(), 7);
  pollfd p{tls.descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 0), 0) << "the socket has nothing more to read";
  EXPECT_EQ(tls.read(got, sizeof got), 7);
  EXPECT_EQ(std::string(got, 7), "defghij");
  EXPECT_EQ(tls.buffered(), 0);
}

// A write the socket cannot take: GnuTLS keeps the record it made, the
// caller offers the same bytes again (as the link's send queue does), and
// the server gets the whole stream once, in order.
TEST_F(tls_link, AWriteThatWouldBlockIsFinishedWithTheSameBytes) {
  trust_file ca(certs + "/ca.pem");
  tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
  server.set_receive_buffer(4096);
  std::string text;
  for (int i = 0; i < 400000; ++i) text += char('A' + i % 53 % 26);
  std::atomic<bool> blocked = false;
  std::string heard;
  std::thread peer([&] {
    if (!server.accept_and_handshake()) return;
    for (int i = 0; i < 5000 && !blocked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    heard = server.receive(text.size(), 10000);
  });
  tls_transport tls(trusted);
  ASSERT_TRUE(tls.start("127.0.0.1", server.port(), std::chrono::milliseconds(5000)));
  for (int i = 0; i < 2500 && tls.progress() == transport::state::connecting; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(tls.current(), transport::state::connected);
  const int small = 4096;
  ::setsockopt(tls.descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  size_t sent = 0;
  bool waited = false;
  for (int i = 0; i < 100000 && sent < text.size(); ++i) {
    const int n = tls.write(text.data() + sent, int(std::min<size_t>(text.size() - sent, net_buffer_size)));
    ASSERT_NE(n, transport::gone);
    if (n == 0) {
      waited = blocked = true;
      pollfd p{tls.descriptor(), POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
    sent += size_t(std::max(n, 0));
  }
  blocked = true;
  peer.join();
  EXPECT_TRUE(waited) << "the socket was full at least once";
  EXPECT_EQ(sent, text.size());
  EXPECT_TRUE(heard == text) << heard.size() << " bytes heard of " << text.size();
}

// Through the link: 12000 bytes in one go fill the receive buffer; the rest
// waits in the layer (not in the socket) and comes with the next polls.
TEST_F(tls_link, MoreThanTheReceiveBufferComesThroughInOrder) {
  trust_file ca(certs + "/ca.pem");
  tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
  std::string text;
  for (int i = 0; i < 12000; ++i) text += char('a' + i % 26);
  std::thread peer([&] {
    if (server.accept_and_handshake()) server.send(text);
  });
  auto link = make_link();
  ASSERT_TRUE(link->open("127.0.0.1", server.port(), identifier));
  ASSERT_EQ(finish(*link), server_link::state::connected);
  peer.join();
  std::string got;
  EXPECT_EQ(read_until(*link, got, text.size()), nullptr);
  EXPECT_EQ(got, text);
}

// Through the link: a line goes out encrypted the moment it is flushed; a
// server that stops reading leaves GnuTLS holding a record it made while the
// rest waits in the queue, and once the server reads, the flushes on each
// sign of room finish that record with the same bytes and send the rest:
// every line arrives once, in order.
TEST_F(tls_link, LinesFlushedAtOnceArriveInOrderAcrossAFullSocket) {
  trust_file ca(certs + "/ca.pem");
  tls_peer server(certs + "/server.pem", certs + "/server-key.pem");
  server.set_receive_buffer(4096);
  std::atomic<bool> first_heard = false;
  std::atomic<bool> filled = false;
  std::string first;
  std::string heard;
  std::string expected = ident_line + "look\n";
  std::thread peer([&] {
    if (!server.accept_and_handshake()) return;
    first = server.receive(expected.size(), 10000);
    first_heard = true;
    for (int i = 0; i < 10000 && !filled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (filled) heard = server.receive(expected.size(), 10000);
  });
  struct joined {
    std::thread& t;
    ~joined() {
      if (t.joinable()) t.join();
    }
  } join_peer{peer};
  auto link = make_link();
  ASSERT_TRUE(link->open("127.0.0.1", server.port(), identifier));
  ASSERT_EQ(finish(*link), server_link::state::connected);
  link->send_line("look");
  ASSERT_TRUE(link->flush());
  EXPECT_EQ(link->send_count(), 0);
  for (int i = 0; i < 5000 && !first_heard; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(first_heard);
  EXPECT_EQ(first, expected) << "on the wire without a poll";

  const int small = 4096;
  ::setsockopt(link->socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  expected.clear();
  int lines = 0;
  auto send = [&] {
    const std::string line = "line " + std::to_string(10000 + lines++) + " of the secure test";
    link->send_line(line);
    expected += line + "\n";
    return link->flush();
  };
  while (link->send_count() == 0 && lines < 50000) ASSERT_TRUE(send());
  ASSERT_GT(link->send_count(), 0) << "the socket's buffers filled";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(send());
  filled = true;
  for (int i = 0; i < 5000 && link->send_count() > 0; ++i) {
    pollfd p{link->socket(), POLLOUT, 0};
    ::poll(&p, 1, 10);
    ASSERT_TRUE(link->flush());
  }
  EXPECT_EQ(link->send_count(), 0);
  filled = true;
  peer.join();
  EXPECT_TRUE(heard == expected) << heard.size() << " bytes heard of " << expected.size();
}

TEST(KnownHosts, ReadsWhatItWritesAndSkipsOtherLines) {
  known_hosts list;
  list.trust("mud.example", 4000, "AA:BB");
  list.trust("127.0.0.1", 23, "CC:DD");
  list.trust("mud.example", 4000, "EE:FF");
  EXPECT_EQ(list.text(), "127.0.0.1:23 CC:DD\nmud.example:4000 EE:FF\n");
  known_hosts read;
  read.read_text(list.text() + "no-port AB\ntoo:1 many words\n\n");
  EXPECT_EQ(read.text(), list.text());
  EXPECT_EQ(read.fingerprint("mud.example", 4000), "EE:FF");
  EXPECT_EQ(read.fingerprint("mud.example", 4001), std::nullopt);
}

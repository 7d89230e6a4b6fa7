#include "net/socket_layer.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "support/holding_transport.h"
#include "support/loopback.h"

namespace {

const std::string identifier = "DFLT0123456789abcdef0123456789ab";

// Polls until `done` holds or about two seconds passed; the socket layer is
// non-blocking, so a test has to give the loopback a moment.
template <typename F>
const char* poll_until(server_link& link, F done) {
  for (int i = 0; i < 400; ++i) {
    if (const char* m = link.poll()) return m;
    if (done()) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

// Runs an attempt to its end; the handshake and any name lookup go on in the
// background.
server_link::state finish(server_link& link) {
  while (link.progress() == server_link::state::connecting)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return link.current();
}

struct connection : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(net_startup());
    ASSERT_TRUE(link.open("127.0.0.1", server.port(), identifier));
    ASSERT_EQ(finish(link), server_link::state::connected);
    ASSERT_TRUE(server.accept_client());
  }
  loopback_server server;
  server_link link;
};

}  // namespace

TEST_F(connection, IdentificationLineComesFirst) {
  EXPECT_EQ(link.send_queue(), "_Brack " + identifier + " 0.988-w32-pl1\n");
  link.send_line("look");
  EXPECT_EQ(poll_until(link, [&] { return link.send_count() == 0; }), nullptr);
  const std::string expected = "_Brack " + identifier + " 0.988-w32-pl1\nlook\n";
  EXPECT_EQ(server.receive(expected.size()), expected);
}

// Nagle's wait would hold a typed line behind an unacknowledged one.
TEST_F(connection, LinesAreNotHeldForAcknowledgements) {
  int on = 0;
  socklen_t size = sizeof on;
  ASSERT_EQ(getsockopt(link.socket(), IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
  EXPECT_NE(on, 0);
}

TEST_F(connection, OverlongLineIsCutAndLosesItsNewline) {
  link.reset_buffers();
  link.send_line(std::string(12000, 'x'));
  EXPECT_EQ(link.send_count(), net_buffer_size);
  EXPECT_EQ(link.send_queue().back(), 'x');
  // A full queue takes nothing more, not even a newline.
  link.send_line("more");
  EXPECT_EQ(link.send_count(), net_buffer_size);
}

TEST_F(connection, LineFillingTheQueueExactlyHasNoRoomForNewline) {
  link.reset_buffers();
  link.send_line(std::string(net_buffer_size - 1, 'y'));
  EXPECT_EQ(link.send_count(), net_buffer_size);
  EXPECT_EQ(link.send_queue().back(), '\n');
}

TEST_F(connection, TwelveThousandBytesArriveOverTwoPollsInOrder) {
  std::string sent(12000, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = char('a' + i % 26);
  server.send(sent);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // all of it waiting in the socket

  std::string got;
  char chunk[net_buffer_size];
  EXPECT_EQ(link.poll(), nullptr);
  EXPECT_EQ(link.receive_count(), net_buffer_size) << "one receive fills the buffer, no more";
  for (int n; (n = link.read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
  EXPECT_EQ(got.size(), size_t(net_buffer_size));
  EXPECT_EQ(link.poll(), nullptr);
  for (int n; (n = link.read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
  EXPECT_EQ(got, sent);
}

TEST_F(connection, ReadMovesTheRestToTheFront) {
  server.send("abcdef");
  ASSERT_EQ(poll_until(link, [&] { return link.receive_count() == 6; }), nullptr);
  char out[4];
  ASSERT_EQ(link.read(out, 4), 4);
  EXPECT_EQ(std::string(out, 4), "abcd");
  ASSERT_EQ(link.read(out, 4), 2);
  EXPECT_EQ(std::string(out, 2), "ef");
  EXPECT_EQ(link.read(out, 4), 0);
}

TEST_F(connection, ServerCloseIsReported) {
  server.close_client();
  EXPECT_STREQ(poll_until(link, [] { return false; }), msg_closed_by_host);
}

TEST_F(connection, SendingToAVanishedPeerReportsInsteadOfKillingTheProcess) {
  server.close_client();
  server.close_listener();
  // Whichever of receive or send notices first, the answer is the same and
  // the process survives the broken pipe.
  const char* m = nullptr;
  for (int i = 0; i < 50 && !m; ++i) {
    link.send_line("hello");
    m = poll_until(link, [] { return false; });
  }
  EXPECT_STREQ(m, msg_closed_by_host);
}

// A transport that has taken in more than it handed out (as a decrypting
// one does) gets its bytes read although the socket has nothing more to say.
TEST(SocketLayer, BytesHeldByTheTransportAreReadWithoutTheSocketStirring) {
  ASSERT_TRUE(net_startup());
  loopback_server server;
  auto carrier = std::make_unique<holding_transport>(3);
  const holding_transport& held = *carrier;
  server_link link(std::move(carrier));
  ASSERT_TRUE(link.open("127.0.0.1", server.port(), identifier));
  ASSERT_EQ(finish(link), server_link::state::connected);
  ASSERT_TRUE(server.accept_client());
  const std::string ident = "_Brack " + identifier + " 0.988-w32-pl1\n";
  ASSERT_EQ(poll_until(link, [&] { return link.send_count() == 0; }), nullptr);
  ASSERT_EQ(server.receive(ident.size()), ident) << "writes go through the transport";

  server.send("abcdefghij");
  ASSERT_EQ(poll_until(link, [&] { return link.receive_count() > 0; }), nullptr);
  EXPECT_EQ(link.receive_count(), 3);
  EXPECT_EQ(held.buffered(), 7);
  EXPECT_EQ(link.held_by_transport(), 7);
  pollfd p{link.socket(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 0), 0) << "the socket has nothing more to read";

  std::string got;
  char chunk[net_buffer_size];
  for (int i = 0; i < 10 && got.size() < 10; ++i) {
    EXPECT_EQ(link.poll(), nullptr);
    for (int n; (n = link.read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
  }
  EXPECT_EQ(got, "abcdefghij");
  EXPECT_EQ(link.held_by_transport(), 0);

  // The end of the connection comes through once the held bytes are out.
  server.send("kl");
  server.close_client();
  EXPECT_STREQ(poll_until(link, [] { return false; }), msg_closed_by_host);
  for (int n; (n = link.read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
  EXPECT_EQ(got, "abcdefghijkl");
}

TEST(SocketLayer, RefusedPortAndUnknownHostFail) {
  ASSERT_TRUE(net_startup());
  server_link link;
  ASSERT_TRUE(link.open("127.0.0.1", refused_port(), identifier));
  EXPECT_EQ(finish(link), server_link::state::failed);
  ASSERT_TRUE(link.open("host.invalid", 23, identifier));
  EXPECT_EQ(finish(link), server_link::state::failed);
  EXPECT_FALSE(link.open("999.1.1.1", 23, identifier));
}

// A failed attempt says which host and port it tried and what went wrong.
TEST(SocketLayer, FailureMessageNamesHostPortAndReason) {
  ASSERT_TRUE(net_startup());
  backlogged_listener silent;
  const int refused = refused_port();
  struct row {
    std::string host;
    int port;
    server_link::failure why;
    std::string message;
  };
  const row rows[] = {
      {"127.0.0.1", refused, server_link::failure::refused,
       "Unable to connect to server. 127.0.0.1 port " + std::to_string(refused) + ": the connection was refused."},
      {"host.invalid", 23, server_link::failure::name_not_found,
       "Unable to connect to server. host.invalid port 23: the name was not found."},
      {"127.0.0.1", silent.port(), server_link::failure::timed_out,
       "Unable to connect to server. 127.0.0.1 port " + std::to_string(silent.port()) +
           ": no answer, the connection timed out."},
      {"999.1.1.1", 23, server_link::failure::bad_address,
       "Unable to connect to server. 999.1.1.1 port 23: not a valid address."},
      {"127.0.0.1", 0, server_link::failure::bad_port,
       "Unable to connect to server. 127.0.0.1 port 0: not a port number (1 to 65535)."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    server_link link;
    link.set_connect_timeout(std::chrono::milliseconds(300));
    if (link.open(r.host, r.port, identifier)) EXPECT_EQ(finish(link), server_link::state::failed);
    EXPECT_EQ(link.why_failed(), r.why);
    EXPECT_EQ(link.failure_message(), r.message);
  }
}

TEST(SocketLayer, PortsOutsideTheTcpRangeFailInsteadOfWrapping) {
  // Each of these would land on the listener's own port if the number were
  // narrowed to 16 bits.
  ASSERT_TRUE(net_startup());
  loopback_server server;
  const int p = server.port();
  const int ports[] = {p + 65536, p - 65536, p + 3 * 65536, 0, -1, 65536};
  for (int port : ports) {
    server_link link;
    EXPECT_FALSE(link.open("127.0.0.1", port, identifier)) << port;
  }
}

TEST(SocketLayer, AHostThatNeverAnswersFailsAfterTheTimeoutWithoutBlocking) {
  ASSERT_TRUE(net_startup());
  // A listener that never accepts, its queue filled: further handshakes get
  // no answer at all.
  backlogged_listener silent;
  server_link link;
  link.set_connect_timeout(std::chrono::milliseconds(300));
  ASSERT_TRUE(link.open("127.0.0.1", silent.port(), identifier));
  // Open came back while the handshake is still waiting for its answer.
  EXPECT_TRUE(link.connecting());
  EXPECT_EQ(link.progress(), server_link::state::connecting);
  EXPECT_EQ(finish(link), server_link::state::failed);
  EXPECT_EQ(link.socket(), -1);
}

// A line is written the moment it is flushed, not on a later poll, and
// nothing about the order on the wire changes: the identification line
// first, lines in the order they were sent, a line sent while the attempt
// still runs once it has finished, and the agreement to compress before a
// line sent after it. Each row is a script against a real connection, then
// what the server has received.
TEST(SocketLayer, FlushWritesAtOnceAndKeepsTheOrderOnTheWire) {
  ASSERT_TRUE(net_startup());
  enum class op { send, flush, finish_connecting, queued, server_says, poll_until_queue_empty };
  struct step {
    op what;
    std::string text = {};
  };
  const std::string ident = "_Brack " + identifier + " 0.988-w32-pl1\n";
  const std::string will_mccp = "\xff\xfb\x56";
  const std::string do_mccp = "\xff\xfd\x56";
  struct row {
    const char* name;
    std::vector<step> steps;
    std::string wire;
  };
  const row rows[] = {
      {"identification first, then lines as sent",
       {{op::finish_connecting}, {op::send, "look"}, {op::flush}, {op::queued, ""}, {op::send, "north"},
        {op::send, "say hi"}, {op::flush}, {op::queued, ""}},
       ident + "look\nnorth\nsay hi\n"},
      {"a line sent while connecting goes once connected",
       {{op::send, "early"}, {op::flush}, {op::queued, ident + "early\n"}, {op::finish_connecting},
        {op::send, "later"}, {op::flush}, {op::queued, ""}},
       ident + "early\nlater\n"},
      {"the agreement to compress goes before a line sent after it",
       {{op::finish_connecting}, {op::flush}, {op::server_says, will_mccp}, {op::poll_until_queue_empty},
        {op::send, "after"}, {op::flush}},
       ident + do_mccp + "after\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    loopback_server server;
    server_link link;
    ASSERT_TRUE(link.open("127.0.0.1", server.port(), identifier));
    bool accepted = false;
    for (const step& s : r.steps) {
      switch (s.what) {
        case op::send: link.send_line(s.text); break;
        case op::flush: EXPECT_TRUE(link.flush()); break;
        case op::finish_connecting:
          ASSERT_EQ(finish(link), server_link::state::connected);
          ASSERT_TRUE(accepted = server.accept_client());
          break;
        case op::queued: EXPECT_EQ(link.send_queue(), s.text); break;
        case op::server_says: server.send(s.text); break;
        case op::poll_until_queue_empty: {
          // The offer arrives (the reader sees it too) and is answered.
          int read = 0;
          for (int i = 0; i < 400 && (read == 0 || link.send_count() > 0); ++i) {
            ASSERT_EQ(link.poll(), nullptr);
            char chunk[net_buffer_size];
            for (int n; (n = link.read(chunk, sizeof chunk)) > 0;) read += n;
            if (read == 0 || link.send_count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          EXPECT_GT(read, 0);
          EXPECT_EQ(link.send_count(), 0);
          break;
        }
      }
    }
    ASSERT_TRUE(accepted);
    // Straight from the flushes: no poll ran after them.
    EXPECT_EQ(server.receive(r.wire.size()), r.wire);
    link.send_line("#end");
    ASSERT_TRUE(link.flush());
    EXPECT_EQ(server.receive(5), "#end\n") << "nothing more came before the end";
  }
}

// A server that does not read: the socket takes what its buffers hold and
// the rest waits in the queue, whole lines after it kept in order; once the
// server reads, flushes on each sign of room send the rest, and the server
// gets every line once, in order.
TEST(SocketLayer, WhatTheSocketCannotTakeWaitsInTheQueueAndFollowsInOrder) {
  ASSERT_TRUE(net_startup());
  loopback_server server;
  server.set_receive_buffer(4096);
  server_link link;
  ASSERT_TRUE(link.open("127.0.0.1", server.port(), identifier));
  ASSERT_EQ(finish(link), server_link::state::connected);
  ASSERT_TRUE(server.accept_client());
  const int small = 4096;
  ::setsockopt(link.socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

  std::string expected = "_Brack " + identifier + " 0.988-w32-pl1\n";
  int lines = 0;
  auto send = [&] {
    const std::string line = "line " + std::to_string(10000 + lines++) + " of the test";
    link.send_line(line);
    expected += line + "\n";
    return link.flush();
  };
  while (link.send_count() == 0 && lines < 20000) ASSERT_TRUE(send());
  ASSERT_GT(link.send_count(), 0) << "the socket's buffers filled";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(send());
  const std::string waiting(link.send_queue());
  EXPECT_EQ(expected.compare(expected.size() - waiting.size(), waiting.size(), waiting), 0)
      << "the queue holds the end of what was sent";

  std::string heard;
  std::thread reader([&] { heard = server.receive(expected.size(), 10000); });
  struct joined {
    std::thread& t;
    ~joined() {
      if (t.joinable()) t.join();
    }
  } join_reader{reader};
  for (int i = 0; i < 2000 && link.send_count() > 0; ++i) {
    pollfd p{link.socket(), POLLOUT, 0};
    ::poll(&p, 1, 10);
    ASSERT_TRUE(link.flush());
  }
  reader.join();
  EXPECT_EQ(link.send_count(), 0);
  EXPECT_TRUE(heard == expected) << heard.size() << " bytes heard of " << expected.size();
}

// A write that finds the connection gone is reported by the next poll, not
// by the flush's caller.
TEST_F(connection, AFlushThatFindsTheConnectionGoneLeavesItToThePoll) {
  ASSERT_EQ(poll_until(link, [&] { return link.send_count() == 0; }), nullptr);
  server.close_client();
  server.close_listener();
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    link.send_line("hello");
    ended = !link.flush();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(ended);
  EXPECT_FALSE(link.flush());
  EXPECT_STREQ(link.poll(), msg_closed_by_host);
}

#include "net/socket_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/loopback.h"

namespace {

const std::string identifier = "DFLT0123456789abcdef0123456789ab";

// Polls until `done` holds or about two seconds passed; the socket layer is
// non-blocking, so a test has to give the loopback a moment.
template <typename F>
const char* poll_until(int s, F done) {
  for (int i = 0; i < 400; ++i) {
    if (const char* m = net_poll(s)) return m;
    if (done()) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

struct connection : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(net_startup());
    s = net_open("127.0.0.1", server.port(), identifier);
    ASSERT_NE(s, -1);
    ASSERT_TRUE(server.accept_client());
  }
  void TearDown() override {
    net_close(s);
    net_reset_buffers();
  }
  loopback_server server;
  int s = -1;
};

}  // namespace

TEST_F(connection, IdentificationLineComesFirst) {
  EXPECT_EQ(net_send_queue(), "_Brack " + identifier + " 0.988-w32-pl1\n");
  net_send_line(s, "look");
  EXPECT_EQ(poll_until(s, [] { return net_send_count() == 0; }), nullptr);
  const std::string expected = "_Brack " + identifier + " 0.988-w32-pl1\nlook\n";
  EXPECT_EQ(server.receive(expected.size()), expected);
}

TEST_F(connection, OverlongLineIsCutAndLosesItsNewline) {
  net_reset_buffers();
  net_send_line(s, std::string(12000, 'x'));
  EXPECT_EQ(net_send_count(), net_buffer_size);
  EXPECT_EQ(net_send_queue().back(), 'x');
  // A full queue takes nothing more, not even a newline.
  net_send_line(s, "more");
  EXPECT_EQ(net_send_count(), net_buffer_size);
}

TEST_F(connection, LineFillingTheQueueExactlyHasNoRoomForNewline) {
  net_reset_buffers();
  net_send_line(s, std::string(net_buffer_size - 1, 'y'));
  EXPECT_EQ(net_send_count(), net_buffer_size);
  EXPECT_EQ(net_send_queue().back(), '\n');
}

TEST_F(connection, TwelveThousandBytesArriveOverTwoPollsInOrder) {
  std::string sent(12000, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = char('a' + i % 26);
  server.send(sent);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // all of it waiting in the socket

  std::string got;
  char chunk[net_buffer_size];
  EXPECT_EQ(net_poll(s), nullptr);
  EXPECT_EQ(net_receive_count(), net_buffer_size) << "one receive fills the buffer, no more";
  for (int n; (n = net_read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
  EXPECT_EQ(got.size(), size_t(net_buffer_size));
  EXPECT_EQ(net_poll(s), nullptr);
  for (int n; (n = net_read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
  EXPECT_EQ(got, sent);
}

TEST_F(connection, ReadMovesTheRestToTheFront) {
  server.send("abcdef");
  ASSERT_EQ(poll_until(s, [] { return net_receive_count() == 6; }), nullptr);
  char out[4];
  ASSERT_EQ(net_read(out, 4), 4);
  EXPECT_EQ(std::string(out, 4), "abcd");
  ASSERT_EQ(net_read(out, 4), 2);
  EXPECT_EQ(std::string(out, 2), "ef");
  EXPECT_EQ(net_read(out, 4), 0);
}

TEST_F(connection, ServerCloseIsReported) {
  server.close_client();
  EXPECT_STREQ(poll_until(s, [] { return false; }), msg_closed_by_host);
}

TEST_F(connection, SendingToAVanishedPeerReportsInsteadOfKillingTheProcess) {
  server.close_client();
  server.close_listener();
  // Whichever of receive or send notices first, the answer is the same and
  // the process survives the broken pipe.
  const char* m = nullptr;
  for (int i = 0; i < 50 && !m; ++i) {
    net_send_line(s, "hello");
    m = poll_until(s, [] { return false; });
  }
  EXPECT_STREQ(m, msg_closed_by_host);
}

TEST(SocketLayer, RefusedPortAndUnknownHostGiveMinusOne) {
  ASSERT_TRUE(net_startup());
  EXPECT_EQ(net_open("127.0.0.1", refused_port(), identifier), -1);
  EXPECT_EQ(net_open("host.invalid", 23, identifier), -1);
  EXPECT_EQ(net_open("999.1.1.1", 23, identifier), -1);
}

TEST(SocketLayer, PortsOutsideTheTcpRangeFailInsteadOfWrapping) {
  // Each of these would land on the listener's own port if the number were
  // narrowed to 16 bits.
  ASSERT_TRUE(net_startup());
  loopback_server server;
  const int p = server.port();
  const int ports[] = {p + 65536, p - 65536, p + 3 * 65536, 0, -1, 65536};
  for (int port : ports) {
    const int s = net_open("127.0.0.1", port, identifier);
    EXPECT_EQ(s, -1) << port;
    if (s != -1) {
      net_close(s);
      ASSERT_TRUE(server.accept_client());
      server.close_client();
    }
  }
  net_reset_buffers();
}

/*
 * Tests the decoder that sits between the socket and the stream parser. It answers the server's
 * compression offer, takes the start sequence out, inflates what follows with zlib, and returns to
 * plain bytes when the zlib stream ends. Input is fed whole, split at every byte and one byte at a
 * time, with output buffers down to one byte, so nothing may depend on where a call boundary
 * falls. Further tests cover corrupt data, a compression bomb stopped by the output-to-input
 * ratio, and the whole path through server_link over a loopback TCP connection.
 */
#include "net/mccp.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_layer.h"
#include "support/loopback.h"

namespace {

// The server's offer, the client's answer to it, and the subnegotiation after which compressed
// data starts.
const std::string will_mccp = "\xff\xfb\x56";
const std::string do_mccp = "\xff\xfd\x56";
const std::string start_mccp = "\xff\xfa\x56\xff\xf0";

// A zlib stream of `text`; `end` closes the stream (Z_STREAM_END follows).
std::string deflated(const std::string& text, bool end) {
  // Z_SYNC_FLUSH emits all input but leaves the stream open, so the decoder is still compressing
  // afterwards, while Z_FINISH also writes the stream end. The buffer is sized from deflateBound
  // plus slack and trimmed to what deflate wrote.
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string out(deflateBound(&z, uLong(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, end ? Z_FINISH : Z_SYNC_FLUSH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

struct decoded {
  std::string text;
  std::string reply;
  bool compressing = false;
  bool failed = false;
};

// Feeds `wire` in pieces of the given sizes (the rest whole) through a
// decoder with an output buffer of `room`, draining it as the link does.
decoded decode(const std::string& wire, std::vector<size_t> pieces, int room = 64) {
  mccp_decoder d;
  decoded out;
  std::vector<char> buffer(static_cast<size_t>(room));
  size_t at = 0;
  std::string pending;
  // Calls decode until a call neither uses input nor makes output, or the decoder fails. The guard
  // caps this at 100000 calls.
  auto run = [&] {
    for (int guard = 0; guard < 100000; ++guard) {
      const mccp_decoder::step s = d.decode(pending.data(), int(pending.size()), buffer.data(), room);
      out.text.append(buffer.data(), size_t(s.made));
      // Used bytes are erased, so the next call sees only the unconsumed rest, which may be the
      // start of a sequence split across pieces.
      pending.erase(0, size_t(s.used));
      if (d.failure()) return;
      if (s.made == 0 && s.used == 0) return;
    }
  };
  // The full length is added as a last piece, and min against the remaining bytes makes it take
  // just the rest. For example, pieces {3} on a 10-byte wire give 3 bytes, then 7.
  pieces.push_back(wire.size());
  for (size_t piece : pieces) {
    const size_t n = std::min(piece, wire.size() - at);
    pending.append(wire, at, n);
    at += n;
    run();
    // The reply is collected after each piece, so an answer produced before a later failure is
    // still kept.
    out.reply += d.take_reply();
    if (d.failure()) break;
  }
  out.compressing = d.compressing();
  out.failed = d.failure() != nullptr;
  return out;
}

struct wire_case {
  const char* name;
  std::string wire;
  std::string text;   // what the stream parser is handed
  std::string reply;  // what goes back to the server
  bool compressing;
};

// Only the server's offer gets an answer, and only once. The client's answer from the server, an
// offer behind a doubled escape byte, and a start that is not complete all pass as text.
std::vector<wire_case> wire_cases() {
  const std::string hello = deflated("Hello, compressed world.\r\n", false);
  return {
      {"plain text passes", "look\r\n;tmap;", "look\r\n;tmap;", "", false},
      {"WILL 86 is agreed to", "a" + will_mccp + "b", "a" + will_mccp + "b", do_mccp, false},
      {"agreed once", will_mccp + will_mccp, will_mccp + will_mccp, do_mccp, false},
      {"WILL ECHO is left alone", "\xff\xfb\x01", "\xff\xfb\x01", "", false},
      {"DO 86 from the server is not ours", do_mccp, do_mccp, "", false},
      {"IAC IAC then WILL is text", "\xff\xff\xfb\x56", "\xff\xff\xfb\x56", "", false},
      {"another subnegotiation passes", "\xff\xfa\x18\x01\xff\xf0x", "\xff\xfa\x18\x01\xff\xf0x", "", false},
      {"SB 86 then something else passes", "\xff\xfa\x56x\xff\xfa\x56\xff\xfb\x56y",
       "\xff\xfa\x56x\xff\xfa\x56\xff\xfb\x56y", do_mccp, false},
      {"start sequence is taken out", "before" + start_mccp + hello, "beforeHello, compressed world.\r\n", "", true},
      {"end of the stream returns to plain bytes",
       start_mccp + deflated("packed;", true) + "plain" + will_mccp, "packed;plain" + will_mccp, do_mccp, false},
      {"compression starts again after an end",
       start_mccp + deflated("one ", true) + start_mccp + deflated("two", false), "one two", "", true},
  };
}

}  // namespace

// Each case whole, split in two at every byte, and byte by byte.
TEST(Mccp, NegotiationAndStreamsSplitAnywhere) {
  for (const wire_case& c : wire_cases()) {
    SCOPED_TRACE(c.name);
    const decoded whole = decode(c.wire, {});
    EXPECT_EQ(whole.text, c.text);
    EXPECT_EQ(whole.reply, c.reply);
    EXPECT_EQ(whole.compressing, c.compressing);
    EXPECT_FALSE(whole.failed);
    // Cuts at every position from 1 to size-1, so each sequence and the zlib data are split at
    // each possible place.
    for (size_t cut = 1; cut < c.wire.size(); ++cut) {
      const decoded split = decode(c.wire, {cut});
      ASSERT_EQ(split.text, c.text) << "cut at " << cut;
      ASSERT_EQ(split.reply, c.reply) << "cut at " << cut;
    }
    const decoded bytes = decode(c.wire, std::vector<size_t>(c.wire.size(), 1));
    EXPECT_EQ(bytes.text, c.text);
    EXPECT_EQ(bytes.compressing, c.compressing);
  }
}

// An output buffer of a few bytes still gets everything, in order.
TEST(Mccp, TinyRoomLosesNothing) {
  std::string text;
  // 3000 bytes cycling through 23 letters, so the inflated text is much larger than any of the
  // rooms below.
  for (int i = 0; i < 3000; ++i) text += char('a' + i % 23);
  const std::string wire = "x" + will_mccp + start_mccp + deflated(text, true) + "\xff\xfb\x01z";
  for (int room : {1, 2, 5, 7}) {
    SCOPED_TRACE(room);
    EXPECT_EQ(decode(wire, {}, room).text, "x" + will_mccp + text + "\xff\xfb\x01z");
  }
}

TEST(Mccp, CorruptDataFails) {
  const std::string good = deflated("some text", false);
  // Two streams that are not valid zlib, and valid zlib with the four bytes after its 2-byte
  // header replaced.
  for (const std::string& bad : {std::string("\x78\x9c\xff\xff\xff\xff garbage"), std::string("not zlib at all"),
                                 good.substr(0, 2) + "\xff\xfe\xfd\xfc" + good.substr(6)}) {
    EXPECT_TRUE(decode(start_mccp + bad, {}).failed);
  }
}

// Megabytes of zeros from a few kilobytes: stopped once the first window of
// output outgrows its input beyond the ratio, and never more than that
// window (plus one buffer) is made.
TEST(Mccp, ACompressionBombIsStoppedWithinOneWindow) {
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string zeros(65536, '\0');
  std::string bomb;
  char out[4096];
  // 64 blocks of 64 KiB of zeros, 4 MiB in all. deflate runs until it leaves output room, so every
  // block's output is collected, and the result must stay under 8000 bytes.
  for (int i = 0; i < 64; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = uInt(zeros.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, i == 63 ? Z_FINISH : Z_NO_FLUSH);
      bomb.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  ASSERT_LT(bomb.size(), 8000u);

  mccp_decoder d;
  const std::string wire = start_mccp + bomb;
  std::vector<char> buffer(net_buffer_size);
  long made = 0;
  size_t at = 0;
  // Input advances by the bytes used. The loop ends on failure, on a call that does nothing, or
  // after 10000 calls.
  for (int i = 0; i < 10000 && !d.failure(); ++i) {
    const mccp_decoder::step s = d.decode(wire.data() + at, int(wire.size() - at), buffer.data(), net_buffer_size);
    at += size_t(s.used);
    made += s.made;
    if (s.used == 0 && s.made == 0) break;
  }
  EXPECT_NE(d.failure(), nullptr);
  // made must lie between ratio_window and ratio_window plus one buffer. A smaller value would
  // mean something other than the ratio check stopped the stream.
  EXPECT_LE(made, mccp_decoder::ratio_window + net_buffer_size);
  EXPECT_GE(made, mccp_decoder::ratio_window) << "stopped by the ratio, not by anything else";
}

// Over a real connection: the link answers the offer, and what follows the
// start sequence reaches the reader inflated; a corrupt stream ends the
// connection with a message.
TEST(Mccp, TheLinkAgreesAndInflatesOverTcp) {
  ASSERT_TRUE(net_startup());
  loopback_server server;
  server_link link;
  // The link connects without blocking, so the test polls its state every 2 ms until it leaves
  // connecting before the server accepts.
  ASSERT_TRUE(link.open("127.0.0.1", server.port(), "ID"));
  while (link.progress() == server_link::state::connecting) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(server.accept_client());
  // The link sends this line when it connects, so the server reads it before the answer to the
  // offer.
  const std::string ident = "_Brack ID 0.988-w32-pl1\n";
  // Reads into got until it holds want bytes. poll is checked first so that an ended connection
  // returns its message. After 1000 rounds of 2 ms it gives up and returns null.
  auto pump = [&](std::string& got, size_t want) -> const char* {
    char chunk[net_buffer_size];
    for (int i = 0; i < 1000 && got.size() < want; ++i) {
      if (const char* m = link.poll()) return m;
      for (int n; (n = link.read(chunk, sizeof chunk)) > 0;) got.append(chunk, size_t(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return nullptr;
  };
  std::string got;
  server.send("Hi" + will_mccp);
  // 5 bytes: "Hi" and the three bytes of the offer, which the link passes on to the reader as they
  // are.
  ASSERT_EQ(pump(got, 5), nullptr);
  EXPECT_EQ(server.receive(ident.size() + 3), ident + do_mccp);
  server.send(start_mccp + deflated("Inflated.\r\n", false));
  // 16 bytes: the 5 already read plus the 11 of "Inflated.\r\n".
  ASSERT_EQ(pump(got, 16), nullptr);
  EXPECT_EQ(got, "Hi" + will_mccp + "Inflated.\r\n");
  EXPECT_TRUE(link.compressing());

  // These bytes cannot continue the open zlib stream, so the link must end the connection and poll
  // must return a message about corrupt compressed data.
  server.send("\xff\xff\xff\xff\xff\xff");
  const char* end = pump(got, 1000);
  ASSERT_NE(end, nullptr);
  EXPECT_NE(std::string(end).find("compressed data is corrupt"), std::string::npos) << end;
}

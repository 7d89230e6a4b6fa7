// Lines the player sends reach the server's socket at once, without the
// frame's tick: typed, over a socket whose buffers are full, and during a
// flood of incoming text.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <wx/uiaction.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/kest_mw.h"
#include "gui/frame_fixture.h"
#include "gui/gui_support.h"
#include "input/kest_input_window.h"

namespace {

// Joins a helper thread however the test ends; the thread stops by itself
// once `finish` (run first, on this thread) has let it.
struct joined {
  std::thread& thread;
  std::function<void()> finish = [] {};
  ~joined() {
    finish();
    if (thread.joinable()) thread.join();
  }
};

// Gives the input line the keyboard. The X server's focus follows the
// toolkit's a moment later: a typed probe shows when keys arrive.
bool focus_input_line(kest_mw& frame, wxUIActionSimulator& sim) {
  auto* editor = frame.input()->editor;
  frame.Raise();
  frame.focus_input();
  if (!pump_until([&] { return wxWindow::FindFocus() == editor; })) return false;
  for (int attempt = 0; attempt < 20 && editor->GetValue().empty(); ++attempt) {
    sim.Char('z');
    pump_until([&] { return !editor->GetValue().empty(); }, 200);
  }
  if (editor->GetValue() != "z") return false;
  sim.Char(WXK_BACK);
  return pump_until([&] { return editor->GetValue().empty(); });
}

}  // namespace

// With the tick stopped (and nothing starting it again), a line typed into
// the input line still reaches the server: it no longer waits for a tick.
TEST_F(frame_test, ATypedLineReachesTheServerWithoutATick) {
  connect();
  log_in("Aldric");
  wxUIActionSimulator sim;
  ASSERT_TRUE(focus_input_line(*frame, sim));
  frame->pause_ticks();
  sim.Text("look at the sky\r");
  const std::string line = "look at the sky\n";
  std::string got;
  ASSERT_TRUE(pump_until([&] {
    got += server.receive_available(0);
    return got.size() >= line.size();
  })) << got;
  EXPECT_EQ(got, line);
  EXPECT_EQ(frame->tick_interval_ms(), 0) << "no tick ran";
}

// A server that does not read: what its socket cannot take waits in the
// link's queue, and once the server reads, the rest follows in order as the
// socket makes room, with the tick still stopped.
TEST_F(frame_test, WhatTheSocketCannotTakeFollowsInOrderOnceItHasRoom) {
  server.set_receive_buffer(4096);
  connect();
  log_in("Aldric");
  const int small = 4096;
  ::setsockopt(frame->session().server_socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  frame->pause_ticks();
  const server_link& link = frame->session().link();
  std::string expected;
  int lines = 0;
  auto send = [&] {
    const std::string line = "line " + std::to_string(10000 + lines++) + " of the test";
    frame->session().send_line(line);
    expected += line + "\n";
  };
  while (link.send_count() == 0 && lines < 20000) send();
  ASSERT_GT(link.send_count(), 0) << "the socket's buffers filled";
  for (int i = 0; i < 3; ++i) send();
  ASSERT_TRUE(frame->session().connected());

  std::string heard;
  std::atomic<bool> done = false;
  std::thread reader([&] {
    heard = server.receive(expected.size(), 10000);
    done = true;
  });
  joined join_reader{reader};
  ASSERT_TRUE(pump_until([&] { return done.load(); }, 10000));
  EXPECT_TRUE(heard == expected) << heard.size() << " bytes heard of " << expected.size();
  EXPECT_EQ(link.send_count(), 0);
  EXPECT_EQ(frame->tick_interval_ms(), 0) << "the socket's room sent it, not a tick";
}

// The server floods the window until it hears a typed line: the line goes
// out while the flood goes on, as the reading leaves room for the keyboard.
TEST_F(frame_test, DuringAFloodATypedLineStillGoesOutAtOnce) {
  connect();
  log_in("Aldric");
  wxUIActionSimulator sim;
  ASSERT_TRUE(focus_input_line(*frame, sim));
  std::string chunk;
  for (int i = 0; i < 50; ++i) chunk += "\x1b[3" + std::to_string(1 + i % 7) + "mflood line " + std::to_string(i) + "\n";
  // A bound that a flood taking the keyboard's turn would reach: then the
  // line would come only after it.
  constexpr int max_chunks = 40000;
  std::atomic<bool> heard = false;
  std::atomic<bool> flood_over = false;
  std::atomic<int> chunks = 0;
  std::thread writer([&] {
    while (!heard && chunks < max_chunks) {
      server.send(chunk);
      ++chunks;
    }
    server.send("the end of the flood\n");
    flood_over = true;
  });
  // The writer may wait for the window to read: it is read until the end.
  joined join_writer{writer, [&] {
                       heard = true;
                       pump_until([&] { return flood_over.load(); }, 60000);
                     }};
  ASSERT_TRUE(pump_until([&] { return shown().find("flood line 49") != std::string::npos; }, 10000));

  std::string got;
  std::thread reader([&] {
    got = server.receive(7, 30000);
    heard = true;
  });
  joined join_reader{reader};
  sim.Text("say hi\r");
  ASSERT_TRUE(pump_until([&] { return heard.load(); }, 30000));
  const int chunks_then = chunks;
  EXPECT_EQ(got, "say hi\n");
  EXPECT_LT(chunks_then, max_chunks) << "heard while the flood went on";
  ASSERT_TRUE(pump_until([&] { return shown().find("the end of the flood") != std::string::npos; }, 30000));
}

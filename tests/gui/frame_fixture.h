// A main frame connected to a real TCP server on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include <wx/uiaction.h>

#include "app/kest_mw.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "gui/gui_support.h"
#include "input/kest_input_window.h"
#include "net/socket_layer.h"
#include "support/loopback.h"

class frame_test : public ::testing::Test {
 protected:
  // Every test starts from default settings of its own, whatever an
  // earlier test changed or however it failed.
  void SetUp() override { reset_globals(); }
  void reset_globals() {
    prefs = preferences();
    // The test output device is not paced: a running stream busies a core
    // for as long as it runs. Tests of sound switch it on themselves.
    prefs.system_audio_enable = 0;
  }
  void open_frame(int port) {
    setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    frame = new kest_mw(prefs, "Varnholm", wxPoint(0, 0), wxSize(984, 728));
    frame->Show();
  }
  // Gives the input line the keyboard, and waits until keys typed through
  // the X server arrive there: its focus follows the toolkit's a moment
  // later, so a probe is typed until it shows, then erased.
  void keyboard_on_input(wxUIActionSimulator& sim, kest_line_edit*& editor) {
    editor = frame->input()->editor;
    frame->Raise();
    frame->focus_input();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == editor; }));
    for (int attempt = 0; attempt < 20 && editor->GetValue().empty(); ++attempt) {
      sim.Char('z');
      pump_until([&] { return !editor->GetValue().empty(); }, 200);
    }
    ASSERT_EQ(editor->GetValue(), "z");
    sim.Char(WXK_BACK);
    ASSERT_TRUE(pump_until([&] { return editor->GetValue().empty(); }));
  }
  void connect() {
    open_frame(server.port());
    ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
    ASSERT_TRUE(server.accept_client());
    const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
    ASSERT_EQ(server.receive(ident.size()), ident);
  }
  void TearDown() override {
    if (main_frame) {
      EXPECT_TRUE(destroy_and_wait(main_frame));
    }
    unsetenv("VARNHOLM_SERVER");
    reset_globals();
  }
  std::string shown() const { return recorded_text(*frame->main_window()); }
  void log_in(const char* name) {
    server.send(std::string(";slogin;") + name + ";elogin;");
    ASSERT_TRUE(pump_until([&] { return frame->is_logged_in(); }));
  }
  // Returns once the frame has handled everything the server sent so far: a
  // marker line goes after it, and what came before is handled once the
  // marker shows. The proof a test needs before it checks that something
  // did not happen.
  void server_caught_up() {
    static int markers = 0;
    const std::string marker = "#server-marker-" + std::to_string(++markers) + "#";
    server.send(marker + "\n");
    EXPECT_TRUE(pump_until([&] { return shown().find(marker) != std::string::npos; }, 5000)) << marker;
  }
  // What the server receives within a moment of the client's next ticks.
  // Everything the client sent up to now: a marker line goes after it, and
  // what arrives before the marker is the answer, so "nothing" needs no
  // quiet period.
  std::string received() {
    static constexpr std::string_view marker = "#marker-line#\n";
    EXPECT_TRUE(frame->session().connected()) << "a marker needs a connection";
    frame->session().link().send_line(marker.substr(0, marker.size() - 1));
    // Straight onto the wire, as a typed line goes: a tick could put the
    // ping in front of it.
    frame->session().link().flush();
    std::string got;
    auto arrived = [&] {
      return got.size() >= marker.size() && got.compare(got.size() - marker.size(), marker.size(), marker) == 0;
    };
    pump_until([&] {
      got += server.receive_available(5);
      return arrived();
    }, 5000);
    EXPECT_TRUE(arrived()) << got;
    return arrived() ? got.substr(0, got.size() - marker.size()) : got;
  }
  // What the server receives until the client closes the connection.
  std::string received_until_closed() {
    std::string got;
    pump_until([&] {
      const std::string more = server.receive(1 << 20, 20);
      got += more;
      return server.peer_closed();
    }, 5000);
    return got;
  }

  loopback_server server;
  // The settings the frame is given; they outlive it.
  preferences prefs;
  kest_mw* frame = nullptr;
};

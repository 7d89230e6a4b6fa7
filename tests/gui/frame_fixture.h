// A main frame connected to a real TCP server on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "app/kest_mw.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "gui/gui_support.h"
#include "net/socket_layer.h"
#include "support/loopback.h"

class frame_test : public ::testing::Test {
 protected:
  // Settings and the shared font are process-wide: every test starts from
  // the defaults and leaves them so, whatever it changed or however it
  // failed.
  void SetUp() override { reset_globals(); }
  void reset_globals() {
    shared_preferences = preferences();
    shared_text_font() = wxFont(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
  }
  void open_frame(int port) {
    setenv("VARNHOLM_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    frame = new kest_mw("Varnholm", wxPoint(0, 0), wxSize(984, 728));
    frame->Show();
  }
  void connect() {
    open_frame(server.port());
    ASSERT_TRUE(pump_until([&] { return frame->started(); }));
    ASSERT_TRUE(server.accept_client());
    const std::string ident = "_Brack " + frame->uuid() + " 0.988-w32-pl1\n";
    ASSERT_EQ(server.receive(ident.size()), ident);
  }
  void TearDown() override {
    if (main_frame) {
      main_frame->Destroy();
      pump_for(20);
    }
    unsetenv("VARNHOLM_SERVER");
    reset_globals();
  }
  std::string shown() const { return recorded_text(*frame->main_window()); }
  void log_in(const char* name) {
    server.send(std::string(";slogin;") + name + ";elogin;");
    ASSERT_TRUE(pump_until([&] { return frame->is_logged_in(); }));
  }
  // What the server receives within a moment of the client's next ticks.
  std::string received(int quiet_ms = 120) {
    pump_until([&] { return frame->link().send_count() == 0; }, 1000);
    return server.receive_available(quiet_ms);
  }

  loopback_server server;
  kest_mw* frame = nullptr;
};

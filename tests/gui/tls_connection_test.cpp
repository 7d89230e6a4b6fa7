// The client over the demo world's TLS port: encrypted (and compressed)
// play, the status bar's encrypted mark, and the question about a
// certificate nobody vouches for.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/frame_fixture.h"
#include "panels/kest_status_bar.h"
#include "support/child_process.h"
#include "tls/known_hosts.h"

namespace {

const std::string certs = VARNHOLM_CERT_DIR;

// The demo world with its TLS port (and compression offered).
class demo_world {
 public:
  demo_world() {
    const std::string prefix = "tls at ";
    const std::string line = process_.line_starting(prefix);
    if (!line.empty()) tls_port_ = std::stoi(line.substr(prefix.size()));
  }
  ~demo_world() { process_.terminate(); }
  int tls_port() const { return tls_port_; }

 private:
  child_process process_{{VARNHOLM_DEMO_SERVER, "--port", "0", "--tls-port", "0", "--compress"}};
  int tls_port_ = 0;
};

class tls_frame : public frame_test {
 protected:
  void open_tls_frame(int port) {
    frame = new kest_mw(prefs, "Varnholm", wxPoint(0, 0), wxSize(984, 728));
    frame->session().set_server(parse_host_address("tls://127.0.0.1:" + std::to_string(port)));
    frame->session().set_trust_question([this](const certificate_question& q) {
      asked.push_back(q);
      return answer;
    });
    frame->Show();
  }
  void TearDown() override {
    frame_test::TearDown();
    unsetenv("SSL_CERT_FILE");
  }
  std::vector<certificate_question> asked;
  bool answer = false;
};

wxColour pixel(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

}  // namespace

// Played over TLS (and MCCP2 inside it), through login: the status bar
// draws the blue shield beside the padlock's place and names the protocol.
TEST_F(tls_frame, PlayingOverTlsShowsTheEncryptedMark) {
  setenv("SSL_CERT_FILE", (certs + "/ca.pem").c_str(), 1);
  demo_world world;
  ASSERT_GT(world.tls_port(), 0);
  open_tls_frame(world.tls_port());
  ASSERT_TRUE(pump_until([&] { return shown().find("By what name") != std::string::npos; }, 10000)) << shown();
  EXPECT_NE(frame->session().encryption().find("TLS"), std::string::npos) << frame->session().encryption();
  frame->session().send_line("Aldric");
  frame->session().send_line("secret");
  ASSERT_TRUE(pump_until([&] { return frame->is_logged_in(); }, 10000)) << shown();
  // The agreement went out before the name, so the login came compressed.
  EXPECT_TRUE(frame->session().link().compressing()) << "the demo world's offer was taken";
  EXPECT_TRUE(asked.empty()) << "a certificate the named authority signed needs no question";

  kest_status_bar* bar = frame->status().status_bar();
  ASSERT_TRUE(pump_until([&] { return bar->IsShownOnScreen(); }));
  EXPECT_EQ(bar->encryption(), frame->session().encryption());
  const wxRect mark = bar->encryption_mark();
  const wxColour shield(0, 120, 255);
  ASSERT_TRUE(pump_until([&] {
    const wxImage shot = bar->back_buffer().ConvertToImage();
    return pixel(shot, mark.x + 3, mark.y + 4) == shield;
  })) << "the shield is drawn";

  // The end of the encrypted session takes the mark away.
  frame->session().drop_connection("Test over.");
  EXPECT_EQ(bar->encryption(), "");
  bar->Show();
  ASSERT_TRUE(pump_until([&] {
    const wxImage shot = bar->back_buffer().ConvertToImage();
    return shot.IsOk() && pixel(shot, mark.x + 3, mark.y + 4) == *wxBLACK;
  })) << "no shield without encryption";
}

// A certificate nobody vouches for: the player is asked once (host, port,
// fingerprint); a yes connects again at once and is remembered, so the next
// connection asks nothing. A no leaves the client disconnected.
TEST_F(tls_frame, AnUnknownCertificateIsPutToThePlayerOnce) {
  setenv("SSL_CERT_FILE", (certs + "/other.pem").c_str(), 1);
  demo_world world;
  ASSERT_GT(world.tls_port(), 0);
  open_tls_frame(world.tls_port());
  ASSERT_TRUE(pump_until([&] { return asked.size() == 1; }, 10000)) << shown();
  EXPECT_EQ(asked[0].host, "127.0.0.1");
  EXPECT_EQ(asked[0].port, world.tls_port());
  EXPECT_NE(shown().find("not trusted"), std::string::npos) << shown();
  EXPECT_FALSE(frame->session().connected()) << "no is the answer";

  answer = true;
  frame->session().start_connection(nullptr);
  ASSERT_TRUE(pump_until([&] { return asked.size() == 2; }, 10000));
  ASSERT_TRUE(pump_until([&] { return shown().find("By what name") != std::string::npos; }, 10000)) << shown();
  EXPECT_EQ(frame->session().trusted_certificates().fingerprint("127.0.0.1", world.tls_port()), asked[1].fingerprint);

  frame->session().drop_connection("Again.");
  frame->session().start_connection(nullptr);
  ASSERT_TRUE(pump_until([&] { return frame->session().connected() && !frame->session().encryption().empty(); }, 10000));
  EXPECT_EQ(asked.size(), 2u) << "a trusted certificate is not asked about again";
}

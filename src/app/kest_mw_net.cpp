// The main frame's side of the connection: connect and disconnect sequences,
// the network step of the tick, the latency probe, and the parser's output.
#include <wx/app.h>
#include <wx/utils.h>

#include <cstdlib>
#include <ctime>

#include "common/environment.h"
#include "app/kest_mw.h"
#include "automap/kest_automap.h"
#include "input/kest_input_window.h"
#include "display/kest_ansi_display.h"
#include "common/words.h"
#include "net/socket_layer.h"

namespace {

constexpr const char* frame_title = "Varnholm";

class mw_stream_sink final : public stream_sink {
 public:
  explicit mw_stream_sink(kest_mw& mw) : mw_(mw) {}
  void on_text(const char* run, int length) override { mw_.router().route_text(run, length); }
  void on_tag(const char* name, const char* payload, int length) override { mw_.dispatch_tag(name, payload, length); }
  void on_echo(bool hide) override {
    if (!hide) mw_.input()->show_input();
    else if (!mw_.is_logged_in()) mw_.input()->hide_input();
  }
  void on_bell() override { wxBell(); }

 private:
  kest_mw& mw_;
};

}  // namespace

std::unique_ptr<stream_sink> make_stream_sink(kest_mw& mw) { return std::make_unique<mw_stream_sink>(mw); }

void kest_mw::send_line(std::string_view text) {
  if (link_.connected()) link_.send_line(text);
}

void kest_mw::start_connection(const char* port_text) {
  const host_address server = game_server_address();
  const int port = port_text ? leading_number(port_text) : server.port;
  status_panels_connecting();
  main_window_->follow();
  main_window_->reset_attributes();
  print_main("\n");
  reset_parser();
  print_main("\nConnecting...\n");
  main_window_->refresh_display();
  // The attempt finishes on later ticks; the window stays alive meanwhile.
  if (!link_.open(server.host, port, uuid_)) drop_connection("Unable to connect to server.");
  else finish_connecting();
  main_window_->refresh_display();
}

void kest_mw::finish_connecting() {
  switch (link_.progress()) {
    case server_link::state::failed: drop_connection("Unable to connect to server."); break;
    case server_link::state::connected:
    case server_link::state::connecting:
    case server_link::state::closed: break;
  }
}

void kest_mw::drop_connection(const char* message) {
  link_.close();
  link_.reset_buffers();
  logged_in = false;
  // A question about leaving a session that has ended would act on the next
  // one: it goes without sending anything.
  quit_dialog_->Hide();
  disconnect_dialog_->Hide();
  SetTitle(frame_title);
  apply_automap_visibility();
  main_window_->set_attribute_codes(0, 0x37);
  print_main("\n\n");
  print_main(message);
  print_main("\n\nTo open another session, type '");
  main_window_->set_attribute_codes(1, 0x33);
  print_main("connect");
  main_window_->set_attribute_codes(0, 0x37);
  print_main("'.\n");
  print_main("To exit this program, type 'exit' or 'quit'.\n");
  print_main("\n");
  main_window_->refresh_display();
  automap_->model.clear_map();
  automap_->redraw_now();
  status_panels_disconnected();

  text_windows_disconnected();

  layout_frame();
  Refresh();
}

void kest_mw::poll_server() {
  if (!started_) {
    // Nothing on this platform makes the start fail; were it to, the client
    // could do nothing at all and ends quietly.
    if (!net_startup()) std::exit(0);
    start_connection(nullptr);
    started_ = true;
  }
  if (link_.connecting()) finish_connecting();
  if (link_.connected()) {
    if (const char* message = link_.poll()) {
      drop_connection(message);
    } else {
      char chunk[net_buffer_size];
      for (int n = link_.read(chunk, sizeof chunk); n > 0; n = link_.read(chunk, sizeof chunk))
        parse_server_bytes(chunk, n);
    }
  }
  if (quit_countdown_ > 0 && --quit_countdown_ == 1) exit_sequence();
}

void kest_mw::send_ping() {
  if (!logged_in || !link_.connected()) return;
  link_.send_line("bkping");
  latency.Start(0);
}

void kest_mw::parse_server_bytes(const char* bytes, int count) {
  // Displays redraw once per chunk, not once per run.
  main_window_->core.text_received = false;
  text_windows_block_start();
  parser.feed(bytes, count);
  if (main_window_->core.text_received) main_window_->refresh_display();
  text_windows_block_end();
}

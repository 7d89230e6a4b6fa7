#include "app/kest_area_reconnect.h"

#include "app/kest_area_session.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"

namespace {

std::string where(const session_area& session) {
  return session.server().host + " port " + std::to_string(session.last_port());
}

}  // namespace

reconnect_area::reconnect_area(preferences& prefs, session_area& session, hooks h)
    : prefs_(prefs), session_(session), hooks_(std::move(h)) {
  session_.on_established([this] { established(); });
}

void reconnect_area::connecting() {
  if (attempting_) return;
  // The player connects by hand: that replaces whatever we were waiting for.
  in_flight_ = false;
  if (counting()) {
    backoff_.reset();
    end_countdown();
  }
}

void reconnect_area::logged_in() {
  // A login proves the way back: the next drop waits the shortest delay.
  in_flight_ = false;
  backoff_.reset();
}

void reconnect_area::disconnected() {
  const bool ours = in_flight_;
  in_flight_ = false;
  if (prefs_.settings().reconnect == 0 || session_.last_drop_was_asked()) {
    backoff_.reset();
    return;
  }
  // A connect the player typed that never reached the server is theirs to
  // repeat; a connection that was up, or an attempt of ours, is retried.
  if (!session_.last_drop_was_connected() && !ours) return;
  backoff_.start(now());
  session_.begin_notice();
  session_.print_main("\nReconnecting in " + std::to_string(backoff_.delay_s()) +
                      " seconds (Escape or File, Stop Reconnecting, stops it).\n");
  session_.show_main();
  shown_seconds_ = -1;
  show_countdown();
  if (hooks_.counting_changed) hooks_.counting_changed();
}

void reconnect_area::tick(int) {
  if (!counting()) return;
  if (prefs_.settings().reconnect == 0) {
    backoff_.reset();
    return end_countdown();
  }
  if (backoff_.due(now())) return attempt();
  show_countdown();
}

bool reconnect_area::stop() {
  if (!counting()) return false;
  backoff_.reset();
  end_countdown();
  session_.begin_notice();
  session_.print_main("\nReconnecting stopped.\n");
  session_.show_main();
  return true;
}

void reconnect_area::attempt() {
  backoff_.attempt_begins();
  end_countdown();
  session_.begin_notice();
  session_.print_main("\nReconnect attempt " + std::to_string(backoff_.attempts()) + " to " +
                      where(session_) + ".\n");
  session_.show_main();
  in_flight_ = true;
  attempting_ = true;
  // Where the lost connection went, its port too; a failure may come back
  // at once, through disconnected(), and count down again.
  const std::string port = std::to_string(session_.last_port());
  session_.start_connection(port.c_str());
  attempting_ = false;
}

void reconnect_area::established() {
  if (!in_flight_) return;
  session_.begin_notice();
  session_.print_main("\nReconnected to " + where(session_) + ".\n");
  session_.show_main();
}

void reconnect_area::show_countdown() {
  const int left = backoff_.seconds_left(now());
  if (left == shown_seconds_) return;
  shown_seconds_ = left;
  if (hooks_.show_countdown)
    hooks_.show_countdown("Reconnecting in " + std::to_string(left) + (left == 1 ? " second" : " seconds"));
}

void reconnect_area::end_countdown() {
  shown_seconds_ = -1;
  if (hooks_.show_countdown) hooks_.show_countdown({});
  if (hooks_.counting_changed) hooks_.counting_changed();
}

#include "app/kest_mw.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/frame_layout.h"
#include "app/kest_dialogs.h"
#include "automap/kest_automap.h"
#include "display/kest_ansi_display.h"
#include "input/kest_input_window.h"
#include "common/words.h"
#include "audio/sound_registry.h"
#include "config/identifier.h"
#include "config/preferences.h"
#include "display/kest_textctrl.h"
#include "net/socket_layer.h"

kest_mw* main_frame = nullptr;

// Defined with the connection code: hands parser output to the frame.
std::unique_ptr<stream_sink> make_stream_sink(kest_mw& mw);

kest_mw::kest_mw(const wxString& title, const wxPoint& pos, const wxSize& size)
    : kest_frame(nullptr, wxID_ANY, title, pos, size),
      sink(make_stream_sink(*this)),
      parser(*sink),
      main_timer(this, main_timer_id),
      ping_timer(this, ping_timer_id),
      save_timer(this, save_timer_id) {
  main_frame = this;
  random_.mix_in(uint32_t(std::time(nullptr)));
  if (const profile* p = shared_preferences.current()) adopt_stored_font(text_font_, p->font, p->font_size);
  // The stored identifier, or (without a settings store) a fresh one.
  uuid_ = shared_preferences.uuid.empty() ? generate_identifier(random_) : shared_preferences.uuid;

  SetBackgroundColour(*wxBLACK);
  bind_background_handlers();
  main_window_ = new kest_main_window(this, text_font_);
  main_window_->init_display_colours(text_font_);
  main_window_->text->open_link = [this](std::string_view address) { set_pending_address(address); };
  main_window_->on_following_changed = [this](kest_ansi_display& display) { following_changed(&display); };
  main_window_->place_overlays = [this] { place_main_window_overlays(); };
  router_.emplace(*main_window_, [this](std::string_view name) { return popup_target(name); });
  input_ = new kest_input_window(this, wxID_ANY, "main input window", *this, *main_window_);
  automap_frame_ = new kest_automap_frame(this, "Varnholm Map", [this] { set_automap_shown(false); });
  automap_ = new kest_automap_display(this, settings().automap_size, "main automap", *this, *this, text_font_);
  create_status_panels();

  create_text_windows();

  create_audio();
  // Every setting change, from any path, comes back here to be applied.
  shared_preferences.set_observer([this](int32_t profile::*field) { apply_setting_change(field); });

  build_menus();
  apply_settings();
  place_automap();
  quit_dialog_ = make_quit_dialog(this);
  disconnect_dialog_ = make_disconnect_dialog(this);

  Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
    if (!ready) return;
    const wxSize client = GetClientSize();
    if (!size_memory.size_event({client.x, client.y})) return;
    layout_frame();
    Refresh();
  });
  layout_frame();

  Bind(wxEVT_CLOSE_WINDOW, &kest_mw::on_close, this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { main_tick(); }, main_timer_id);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { send_ping(); }, ping_timer_id);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { periodic_save(); }, save_timer_id);

  // The frame passes the keyboard focus on to the input line, which owns
  // the keyboard; so does the end of construction.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { focus_input(); });
  focus_input();

  latency.Start(0);
  ready = true;
  // Panels that start an animation and workers that hand over results wake
  // the fast tick; the wake from another thread goes through the event queue.
  ticks_.set_wake([this] { wake_ticks(); });
  handoff_.set_wake([this] { CallAfter([this] { wake_ticks(); }); });
  tick_clock_.Start(0);
  main_timer.Start(main_tick_ms);
  ping_timer.Start(ping_interval_ms);
  save_timer.Start(save_interval_ms);
}

kest_mw::~kest_mw() {
  shared_preferences.set_observer(nullptr);
  ticks_.set_wake(nullptr);
  handoff_.set_wake(nullptr);
  // The decode and download workers reach the hand-off queue and the
  // frame: they end here, before any member goes.
  if (audio_) close_audio();
  socket_watch_.reset();
  main_timer.Stop();
  ping_timer.Stop();
  save_timer.Stop();
  if (main_frame == this) main_frame = nullptr;
}

// Every panel from the client size and the settings: button bars, status
// rows, the side column, the channel tabs, the input line and the main window.
void kest_mw::layout_frame() {
  const wxSize client = GetClientSize();
  frame_layout_input in{settings()};
  in.client = {client.x, client.y};
  in.last_nonzero = size_memory.last_nonzero();
  in.logged_in = logged_in;
  const wxSize map = automap_->own_size();
  in.automap = {map.x, map.y};
  in.group_height = group_display_height();
  const frame_layout layout = compute_frame_layout(in);
  place_status_panels(layout);

  place_text_windows(layout);

  if (layout.floating_automap.placed) {
    automap_frame_->SetClientSize(map);
    automap_->place_panel(0, 0, map.x, map.y);
  }
  if (layout.docked_automap.placed && automap_->GetParent() == this) {
    const panel_rect& r = layout.docked_automap.rect;
    automap_->place_panel(r.x, r.y, r.width, r.height);
  }
  refresh_background(false);
  const panel_rect& m = layout.main_window.rect;
  main_window_->place_panel(m.x, m.y, m.width, m.height);
  main_window_->follow();
  const panel_rect& i = layout.input.rect;
  input_->place_panel(i.x, i.y, i.width, i.height);
}

void kest_mw::place_main_window_overlays() {
  kest_textctrl* area = main_window_->text;
  const bool map_here = automap_->GetParent() == area;
  if (!map_here && !group_in_text_area()) return;
  const wxSize text = area->GetSize();
  const wxSize map = automap_->GetSize();
  main_window_overlay_input in{settings()};
  in.text_area = {text.x, text.y};
  in.logged_in = logged_in;
  in.has_automap = true;
  // Half of the default ten-pixel gap: the map sits as far from the edges
  // as the other overlays.
  in.automap_margin = 5;
  in.automap = {map.x, map.y};
  in.automap_in_text_area = map_here;
  group_overlay_input(in);
  const main_window_overlay overlay = compute_main_window_overlay(in);
  if (overlay.automap.placed) {
    const panel_rect& r = overlay.automap.rect;
    automap_->place_panel(r.x, r.y, r.width, r.height);
    automap_->Show(overlay.automap.shown);
  }
  place_group_overlay(overlay.group_display);
}

void kest_mw::place_automap() {
  const profile& s = settings();
  const bool on = s.automap_display != 0;
  if (s.automap_docked) {
    wxWindow* parent = s.current_layout == 0 ? static_cast<wxWindow*>(main_window_->text) : this;
    if (automap_->GetParent() != parent) automap_->Reparent(parent);
    automap_frame_->Hide();
  } else {
    if (automap_->GetParent() != automap_frame_) automap_->Reparent(automap_frame_);
    const wxSize own = automap_->own_size();
    automap_frame_->SetClientSize(own);
    automap_->place_panel(0, 0, own.x, own.y);
    automap_frame_->Show(on);
    if (on) automap_frame_->Refresh();
  }
  automap_->Show(on);
}

void kest_mw::apply_automap_visibility() {
  const profile& s = settings();
  const bool on = s.automap_display != 0;
  automap_frame_->Show(on && !s.automap_docked);
  automap_->Show(on);
}

void kest_mw::focus_input() { input_->editor->SetFocus(); }

void kest_mw::following_changed(kest_ansi_display* display) {
  // The status bar's padlock shows the main window's scroll lock.
  if (display == main_window_) status_panels_following_changed();
}

void kest_mw::main_tick() {
  if (!ready) return;
  // A slow tick stands for all the 20 ms ticks it slept through, so that
  // counts kept in ticks (the reminder check) keep their timing.
  const long slept = tick_clock_.Time();
  tick_clock_.Start(0);
  const int ticks = slept > 2 * main_tick_ms ? int((slept + main_tick_ms / 2) / main_tick_ms) : 1;
  // What worker threads finished since the last tick.
  handoff_.run_pending();
  poll_server();
  ticks_.tick_all(main_tick_ms);
  for (int i = 0; i < ticks; ++i) audio_tick();
  std::string address;
  if (pending_link.take(address)) open_in_browser(address);
  schedule_ticks();
}

bool kest_mw::needs_ticks() const {
  return !started_ || quit_countdown_ > 0 || link_.connecting() || link_.send_count() > 0 || ticks_.ticking() ||
         pending_link.pending() || !handoff_.empty();
}

void kest_mw::schedule_ticks() {
  // Idle, the tick only keeps counting for the checks that run every
  // hundred and first tick; incoming text wakes the frame through its socket.
  constexpr int idle_tick_ms = 101 * main_tick_ms;
  // An exit already under way keeps the timer stopped.
  if (wxTheApp && wxTheApp->IsScheduledForDestruction(this)) return;
  const int interval = needs_ticks() ? main_tick_ms : idle_tick_ms;
  if (!main_timer.IsRunning() || main_timer.GetInterval() != interval) main_timer.Start(interval);
}

void kest_mw::wake_ticks() {
  if (!ready || (main_timer.IsRunning() && main_timer.GetInterval() == main_tick_ms)) return;
  // The next tick counts the slow tick's time so far.
  main_timer.Start(main_tick_ms);
}

bool kest_mw::save_state() {
  if (!preferences_loaded_ || config_dir_.empty()) return true;
  save_text_windows();

  save_audio_state();

  return shared_preferences.save(platform_key_value_store());
}

void kest_mw::periodic_save() {
  if (save_state() || save_failure_reported_) return;
  // Said once: the next saves try again quietly.
  save_failure_reported_ = true;
  begin_notice();
  print_main("\nYour settings could not be saved in '");
  print_main(config_dir_);
  print_main("'.\n");
  main_window_->refresh_display();
}

void kest_mw::exit_sequence() {
  quit_countdown_ = 0;
  // A failed save never holds up the exit; the player hears of it on the
  // way out.
  if (!save_state()) std::fprintf(stderr, "Varnholm: your settings could not be saved in '%s'.\n", config_dir_.c_str());
  // Destroyed directly, not closed: no close event and no second question.
  main_timer.Stop();
  close_audio();
  Destroy();
}

void kest_mw::request_exit_confirmed() {
  if (connected() && logged_in) {
    process_command("quit -check", false);
    quit_dialog_->Show();
  } else {
    request_exit();
  }
}

void kest_mw::request_disconnect_confirmed() {
  if (connected() && logged_in) disconnect_dialog_->Show();
}

void kest_mw::on_close(wxCloseEvent& event) {
  if (quit_countdown_ != 1 && event.CanVeto()) {
    event.Veto();
    request_exit_confirmed();
    return;
  }
  exit_sequence();
}

void kest_mw::use_loaded_preferences(const std::string& config_dir) {
  preferences_loaded_ = true;
  config_dir_ = config_dir;
  print_settings_notices();
}

void kest_mw::print_settings_notices() {
  std::vector<std::string> notices = shared_preferences.take_notices();
  if (sound_registry* pack = sound_pack())
    for (std::string& n : pack->take_notices()) notices.push_back(std::move(n));
  if (notices.empty()) return;
  begin_notice();
  for (const std::string& n : notices) {
    print_main("\n");
    print_main(n);
    print_main("\n");
  }
  main_window_->refresh_display();
}

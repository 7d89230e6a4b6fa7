/*
 * kest_mw is the main frame. It builds the main text window and the input line, then the areas,
 * wired together through hooks, and lists them in areas_, whose order decides who hears tags,
 * layout, ticks and session events first. One main timer drives polling and area ticks, fast while
 * anything needs it and slow otherwise; two more timers send pings and save. Closing while logged
 * in goes through the quit dialog; exit_sequence then saves, stops the sound workers and destroys
 * the frame. main_frame points at the frame while it exists.
 */
#include "app/kest_mw.h"

#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/frame_layout.h"
#include "app/window_place.h"
#include "app/kest_area_map.h"
#include "app/kest_area_sound.h"
#include "app/kest_area_status.h"
#include "panels/kest_status_bar.h"
#include "app/kest_area_windows.h"
#include "app/kest_dialogs.h"
#include "app/menu_ids.h"
#include "automap/kest_automap.h"
#include "display/kest_ansi_display.h"
#include "input/kest_input_window.h"
#include "audio/sound_registry.h"
#include "common/words.h"
#include "config/file_read.h"
#include "config/identifier.h"
#include "config/preferences.h"
#include "display/kest_textctrl.h"
#include "net/socket_layer.h"
#include "web/vote_menu.h"

// Set by the constructor and cleared by the destructor only when it still points at that frame.
kest_mw* main_frame = nullptr;

namespace {
constexpr const char* frame_title = "Varnholm";
}  // namespace

kest_mw::kest_mw(preferences& prefs, const wxString& title, const wxPoint& pos, const wxSize& size)
    : kest_frame(nullptr, wxID_ANY, title, pos, size),
      prefs_(prefs),
      main_timer(this, main_timer_id),
      ping_timer(this, ping_timer_id),
      save_timer(this, save_timer_id) {
  main_frame = this;
  // The random source is mixed with the current time, so each run starts differently.
  random_.mix_in(uint32_t(std::time(nullptr)));
  if (const profile* p = prefs_.current()) adopt_stored_font(text_font_, p->font, p->font_size);

  SetBackgroundColour(*wxBLACK);
  bind_background_handlers();
  main_window_ = new kest_main_window(this, text_font_);
  main_window_->init_display_colours(text_font_);
  main_window_->open_links_with([this](std::string_view address) { set_pending_address(address); });
  main_window_->on_following_changed = [this](kest_ansi_display& display) { following_changed(&display); };
  main_window_->place_overlays = [this] { place_main_window_overlays(); };
  input_ = new kest_input_window(this, wxID_ANY, "main input window", *this, *main_window_);
  // The session is built before windows_, so this lookup finds no popup until the windows area
  // exists.
  session_ = std::make_unique<session_area>(prefs_, *main_window_, *input_, static_cast<session_host&>(*this), random_,
                                            [this](std::string_view name) {
                                              return windows_ ? windows_->popup_target(name) : nullptr;
                                            });
  map_area::hooks map_hooks;
  map_hooks.exits_changed = [this](std::string_view dirs) { status_->apply_dirs(dirs); };
  map_hooks.wall_bumped = [this] { sound_->play_wall_bump(); };
  map_hooks.fight_over = [this] { status_->clear_enemy(); };
  map_ = std::make_unique<map_area>(this, prefs_, *main_window_, *this, *this, text_font_, std::move(map_hooks),
                                    random_.next());
  // Sound before the buttons, which hold its clicks from the start.
  sound_area::hooks sound_hooks;
  sound_hooks.activity = [this] {
    return player_activity{session_->is_logged_in(), session_->login_time(), session_->last_command_time()};
  };
  sound_hooks.config_dir = [this] { return config_dir_; };
  sound_hooks.switched = [this] { update_menu_marks(); };
  sound_hooks.settings_notices = [this] { print_settings_notices(); };
  // Sound comes before status, which takes sound_->clicks() in its constructor.
  sound_ = std::make_unique<sound_area>(this, prefs_, *session_, handoff_, std::move(sound_hooks));
  status_ = std::make_unique<status_area>(this, prefs_, *main_window_, *this, *this, sound_->clicks(), text_font_,
                                          random_);
  windows_ = std::make_unique<windows_area>(this, prefs_, session_->router(), *this, *this, text_font_,
                                            [this](const wxKeyEvent& key) {
                                              Raise();
                                              focus_input();
                                              input_->take_key(key);
                                            });
  log_ = std::make_unique<log_area>(prefs_, *main_window_, session_->router().pipeline(), *session_,
                                    [this] { update_menu_marks(); });
  history_ = std::make_unique<history_area>(input_->history(), *session_, [this] { return config_dir_; });
  reconnect_area::hooks reconnect_hooks;
  reconnect_hooks.show_countdown = [this](const std::string& text) { status_->show_notice(text); };
  reconnect_hooks.counting_changed = [this] {
    if (wxMenuBar* bar = GetMenuBar()) bar->Enable(id_stop_reconnecting, reconnect_->counting());
    schedule_ticks();
  };
  reconnect_ = std::make_unique<reconnect_area>(prefs_, *session_, std::move(reconnect_hooks));
  // Returning true takes over the first start: the Connect dialog opens on a later event turn.
  // When the setting is 0, false is returned and nothing is scheduled.
  session_->on_first_start([this] {
    if (settings().connect_dialog_at_start == 0) return false;
    CallAfter([this] { show_connect_dialog(); });
    return true;
  });
  scripting_area::hooks script_hooks;
  script_hooks.send = [this](std::string_view line) { process_command(line, false); };
  script_hooks.play_sound = [this](std::string_view name) { session_->dispatch_tag("sound", name); };
  script_hooks.copy_to_channel = [this](std::string_view name, std::string_view text) {
    windows_->copy_to_channel(name, text);
  };
  script_hooks.copy_to_popup = [this](std::string_view name, std::string_view text) {
    windows_->copy_to_popup(name, text);
  };
  script_hooks.connected = [this] { return session_->connected(); };
  // Scripts see no config directory until preferences have been loaded.
  script_hooks.config_dir = [this] { return preferences_loaded_ ? config_dir_ : std::string(); };
  script_hooks.wake = [this] { wake_ticks(); };
  scripting_ = std::make_unique<scripting_area>(*session_, *main_window_, session_->router().pipeline(),
                                                std::move(script_hooks));
  speech_area::hooks speech_hooks;
  speech_hooks.bound_key = [this](std::string_view name) { return scripting_->key(name); };
  speech_hooks.marks_changed = [this] { update_menu_marks(); };
  speech_ = std::make_unique<speech_area>(this, prefs_, *main_window_, session_->router().pipeline(), *session_,
                                          *session_, *status_, *map_, *windows_, std::move(speech_hooks));
  // Scripting hears the status tags after the areas that draw them;
  // reconnecting hears of a drop last, once the status bar was reset.
  areas_ = {map_.get(), status_.get(),  session_.get(),   windows_.get(),
            sound_.get(), log_.get(), history_.get(), scripting_.get(), reconnect_.get(), speech_.get()};
  // Each area registers its tag handlers in areas_ order, which gives the hearing order the
  // comment above describes.
  for (frame_area* area : areas_) area->register_tags(session_->tags());
  build_command_pipeline();
  // Every setting change, from any path, comes back here to be applied.
  prefs_.set_observer([this](int32_t profile::*field) { apply_setting_change(field); });

  build_menus();
  apply_settings();
  map_->place_automap();
  quit_dialog_ = make_quit_dialog(this);
  disconnect_dialog_ = make_disconnect_dialog(this);

  Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    event.Skip();
    // On the first move after the frame appears on screen, a window manager that placed it
    // elsewhere is overruled once by moving it back; a maximised window is left alone.
    // normal_place_ keeps the last rectangle that was neither maximised nor iconised, for saving.
    if (opening_at_ && IsShownOnScreen()) {
      const wxPoint at = *opening_at_;
      opening_at_.reset();
      if (GetPosition() != at && !IsMaximized()) return Move(at);
    }
    if (!IsMaximized() && !IsIconized()) normal_place_ = GetRect();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
    if (!IsMaximized() && !IsIconized()) normal_place_ = GetRect();
    if (!ready) return;
    const wxSize client = GetClientSize();
    // size_memory decides whether this client size calls for a new layout; when it does not,
    // nothing is relaid or redrawn.
    if (!size_memory.size_event({client.x, client.y})) return;
    layout_frame();
    Refresh();
  });
  layout_frame();

  Bind(wxEVT_CLOSE_WINDOW, &kest_mw::on_close, this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { main_tick(); }, main_timer_id);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { session_->send_ping(); }, ping_timer_id);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { periodic_save(); }, save_timer_id);

  // The frame passes the keyboard focus on to the input line, which owns
  // the keyboard; so does the end of construction.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { focus_input(); });
  focus_input();

  // Size events and ticks do nothing until ready is set, after every area exists.
  ready = true;
  session_->set_ready();
  // Panels that start an animation and workers that hand over results wake
  // the fast tick; the wake from another thread goes through the event queue.
  ticks_.set_wake([this] { wake_ticks(); });
  // Workers call this wake from their own threads, so CallAfter moves it onto the main thread
  // before the timer is touched.
  handoff_.set_wake([this] { CallAfter([this] { wake_ticks(); }); });
  tick_clock_.Start(0);
  main_timer.Start(main_tick_ms);
  ping_timer.Start(ping_interval_ms);
  save_timer.Start(save_interval_ms);
}

kest_mw::~kest_mw() {
  // The observers and wakes are cleared first, so nothing calls back into a frame whose members
  // are being destroyed.
  prefs_.set_observer(nullptr);
  ticks_.set_wake(nullptr);
  handoff_.set_wake(nullptr);
  // The decode and download workers reach the hand-off queue and the
  // frame: they end here, before any member goes.
  sound_->close();
  main_timer.Stop();
  ping_timer.Stop();
  save_timer.Stop();
  if (main_frame == this) main_frame = nullptr;
}

// Every panel from the client size and the settings: button bars, status
// rows, the side column, the channel tabs, the input line and the main window.
void kest_mw::layout_frame() {
  const wxSize client = GetClientSize();
  // The map adds its own needs and the status area its group height; every area places itself
  // before the main window and input line take their rectangles.
  frame_layout_input in{settings()};
  in.client = {client.x, client.y};
  in.last_nonzero = size_memory.last_nonzero();
  in.logged_in = is_logged_in();
  map_->layout_input(in);
  in.group_height = status_->group_display_height();
  const frame_layout layout = compute_frame_layout(in);
  for (frame_area* area : areas_) area->place(layout);
  refresh_background(false);
  const panel_rect& m = layout.main_window.rect;
  main_window_->place_panel(m.x, m.y, m.width, m.height);
  main_window_->follow();
  const panel_rect& i = layout.input.rect;
  input_->place_panel(i.x, i.y, i.width, i.height);
}

void kest_mw::place_main_window_overlays() {
  kest_textctrl* area = main_window_->text;
  main_window_overlay_input in{settings()};
  const bool map_here = map_->overlay_input(in);
  // There is nothing to place unless the map or the status group sits over the text area.
  if (!map_here && !status_->group_in_text_area()) return;
  const wxSize text = area->GetSize();
  in.text_area = {text.x, text.y};
  in.logged_in = is_logged_in();
  status_->group_overlay_input(in);
  const main_window_overlay overlay = compute_main_window_overlay(in);
  map_->place_overlay(overlay);
  status_->place_group_overlay(overlay.group_display);
}

void kest_mw::focus_input() { input_->SetFocus(); }

void kest_mw::following_changed(kest_ansi_display* display) {
  // The status bar's padlock shows the main window's scroll lock.
  if (display == main_window_ && status_) status_->following_changed();
}

kest_ansi_display* kest_mw::channel_display() { return windows_->channel_display(); }

void kest_mw::main_tick() {
  if (!ready) return;
  // A slow tick stands for all the 20 ms ticks it slept through, so that
  // counts kept in ticks (the reminder check) keep their timing.
  const long slept = tick_clock_.Time();
  tick_clock_.Start(0);
  // A tick that overslept by more than two tick lengths counts as several, rounded. With a 20 ms
  // tick, sleeping 2020 ms gives (2020 + 10) / 20 = 101 ticks; sleeping 35 ms gives 1.
  const int ticks = slept > 2 * main_tick_ms ? int((slept + main_tick_ms / 2) / main_tick_ms) : 1;
  // What worker threads finished since the last tick.
  handoff_.run_pending();
  poll_server();
  ticks_.tick_all(main_tick_ms);
  for (frame_area* area : areas_) area->tick(ticks);
  std::string address;
  // A link the player clicked is opened once per tick, after the areas have ticked.
  if (pending_link.take(address)) open_in_browser(address);
  schedule_ticks();
}

void kest_mw::poll_server() {
  session_->poll();
  // A countdown above 0 drops by one on each poll; the exit runs when it reaches 1, which is also
  // the value on_close accepts without asking.
  if (quit_countdown_ > 0 && --quit_countdown_ == 1) exit_sequence();
}

bool kest_mw::needs_ticks() const {
  const server_link& link = session_->link();
  // Any of these keeps the fast tick: not yet started, an exit counting down, a connection or send
  // under way, a reconnect countdown, animations, a pending link, worker results or pending script
  // work.
  return !session_->started() || quit_countdown_ > 0 || link.connecting() || link.send_count() > 0 ||
         reconnect_->counting() || ticks_.ticking() || pending_link.pending() || !handoff_.empty() ||
         scripting_->has_pending();
}

void kest_mw::schedule_ticks() {
  // Idle, the tick only keeps counting for the checks that run every
  // hundred and first tick; incoming text wakes the frame through its socket.
  constexpr int idle_tick_ms = 101 * main_tick_ms;
  // An exit already under way keeps the timer stopped.
  if (wxTheApp && wxTheApp->IsScheduledForDestruction(this)) return;
  const int interval = needs_ticks() ? main_tick_ms : idle_tick_ms;
  // Start restarts the count, so the timer is only restarted when it is stopped or its interval
  // must change.
  if (!main_timer.IsRunning() || main_timer.GetInterval() != interval) main_timer.Start(interval);
}

void kest_mw::wake_ticks() {
  // A wake does nothing before construction ends, or when the timer already runs fast.
  if (!ready || (main_timer.IsRunning() && main_timer.GetInterval() == main_tick_ms)) return;
  // The next tick counts the slow tick's time so far.
  main_timer.Start(main_tick_ms);
}

// ---- what the session tells the frame

void kest_mw::player_named(std::string_view player) {
  // The player name is taken as 8-bit bytes for the title.
  SetTitle(wxString("Varnholm - Player ") + wxString::From8BitData(player.data(), player.size()));
  // The character's profile is chosen before the log, history and scripts switch to that
  // character.
  select_profile(std::string(player));
  log_->set_character(player);
  history_->set_character(player);
  scripting_->load_character(player);
}

void kest_mw::session_connecting() {
  for (frame_area* area : areas_) area->connecting();
}

void kest_mw::session_logged_in() {
  input_->show_input();
  for (frame_area* area : areas_) area->logged_in();
  // The layout depends on the logged-in state, so everything is placed again.
  layout_frame();
  Refresh();
}

void kest_mw::session_ended() {
  // A question about leaving a session that has ended would act on the next
  // one: it goes without sending anything.
  quit_dialog_->Hide();
  disconnect_dialog_->Hide();
  SetTitle(frame_title);
  for (frame_area* area : areas_) area->disconnected();
  layout_frame();
  Refresh();
}

void kest_mw::flash(flash_target target) {
  switch (target) {
    case flash_target::automap: map_->flash(); break;
    case flash_target::main_window: main_window_->flash(); break;
    case flash_target::input_window: input_->flash(); break;
    case flash_target::hint_buttons:
    // Both hint buttons and the status display belong to the status area, which is told which one.
    case flash_target::status_display: status_->flash(target); break;
    case flash_target::popup_buttons: windows_->flash_popup_buttons(); break;
    case flash_target::none: break;
  }
}

void kest_mw::ping_measured(long ms) { status_->add_ping(ms); }

void kest_mw::block_start() { windows_->block_start(); }

void kest_mw::block_end() { windows_->block_end(); }

void kest_mw::encryption_changed(const std::string& description) {
  status_->status_bar()->set_encryption(description);
}

key_value_store* kest_mw::identifier_store() {
  // There is no store until preferences have been loaded.
  return preferences_loaded_ ? &platform_key_value_store() : nullptr;
}

void kest_mw::select_profile(const std::string& player) {
  // When selecting the profile reports false, nothing is reapplied.
  if (!prefs_.select_profile(player)) return;
  // Another character's settings: every mark, panel and the font again.
  const profile& s = settings();
  adopt_stored_font(text_font_, s.font, s.font_size);
  apply_settings();
  replace_panels();
  apply_font();
}

// ---- saving and leaving

bool kest_mw::save_state() {
  // With nothing loaded or no directory, there is nothing to save, and that counts as success.
  if (!preferences_loaded_ || config_dir_.empty()) return true;
  for (frame_area* area : areas_) area->save();
  return prefs_.save(platform_key_value_store());
}

void kest_mw::periodic_save() {
  // A failure is reported once; later failures go unreported.
  if (save_state() || save_failure_reported_) return;
  // Said once: the next saves try again quietly.
  save_failure_reported_ = true;
  session_->begin_notice();
  session_->print_main("\nYour settings could not be saved in '");
  session_->print_main(config_dir_);
  session_->print_main("'.\n");
  main_window_->refresh_display();
}

void kest_mw::exit_sequence() {
  // The countdown is zeroed so a later poll cannot start the exit a second time.
  quit_countdown_ = 0;
  remember_window_place();
  // A failed save never holds up the exit; the player hears of it on the
  // way out.
  if (!save_state()) std::fprintf(stderr, "Varnholm: your settings could not be saved in '%s'.\n", config_dir_.c_str());
  // Destroyed directly, not closed: no close event and no second question.
  main_timer.Stop();
  sound_->close();
  // Any pending call to schedule_ticks sees the frame scheduled for destruction and leaves the
  // timer stopped.
  Destroy();
}

void kest_mw::request_exit_confirmed() {
  // While logged in, "quit -check" is sent and the quit dialog is shown; in every other case the
  // exit is requested at once.
  if (session_->connected() && is_logged_in()) {
    process_command("quit -check", false);
    quit_dialog_->Show();
  } else {
    request_exit();
  }
}

void kest_mw::request_disconnect_confirmed() {
  // Otherwise nothing happens: there is no character to leave behind.
  if (session_->connected() && is_logged_in()) disconnect_dialog_->Show();
}

void kest_mw::on_close(wxCloseEvent& event) {
  // Any vetoable close is turned into the confirmation path, unless the countdown stands at 1; a
  // close that cannot be vetoed exits at once.
  if (quit_countdown_ != 1 && event.CanVeto()) {
    event.Veto();
    request_exit_confirmed();
    return;
  }
  exit_sequence();
}

void kest_mw::remember_window_place() {
  // A frame that was never moved or resized while in normal state falls back to its current
  // rectangle.
  if (normal_place_.IsEmpty()) normal_place_ = GetRect();
  prefs_.main_window = preferences::window_record{normal_place_.x, normal_place_.y, normal_place_.width,
                                                  normal_place_.height, IsMaximized()};
}

wxRect kest_mw::opening_place(const preferences& prefs, const wxRect& fallback) {
  if (!prefs.main_window) return fallback;
  const preferences::window_record& r = *prefs.main_window;
  // The screen the window was on, or the first one now.
  const int screen = wxDisplay::GetFromPoint(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
  const wxRect area = wxDisplay(unsigned(screen == wxNOT_FOUND ? 0 : screen)).GetClientArea();
  const window_rect placed =
      fit_on_screen({r.x, r.y, r.width, r.height}, {area.x, area.y, area.width, area.height}, 200, 150);
  return wxRect(placed.x, placed.y, placed.width, placed.height);
}

kest_mw* kest_mw::open_where_it_was(preferences& prefs, const wxString& title) {
  const wxRect place = opening_place(prefs, wxRect(wxDefaultPosition, wxSize(984, 728)));
  auto* frame = new kest_mw(prefs, title, place.GetPosition(), place.GetSize());
  // A maximised frame is maximised again; otherwise the position is kept, so the first move event
  // can put it back if the window manager moved it.
  if (prefs.main_window && prefs.main_window->maximised) frame->Maximize();
  else if (prefs.main_window) frame->opening_at_ = place.GetPosition();
  return frame;
}

void kest_mw::use_loaded_preferences(const std::string& config_dir) {
  preferences_loaded_ = true;
  config_dir_ = config_dir;
  // Known hosts are kept as "known_hosts" in the config directory, and only when a directory is
  // known.
  if (!config_dir_.empty()) session_->set_known_hosts_file(config_dir_ + "/known_hosts");
  speech_->use_store(&platform_key_value_store());
  print_settings_notices();
}

void kest_mw::print_settings_notices() {
  // Notices from the preferences and the sound pack are printed together in one notice, each on
  // its own line; with none, nothing is printed.
  std::vector<std::string> notices = prefs_.take_notices();
  if (sound_registry* pack = sound_->sound_pack())
    for (std::string& n : pack->take_notices()) notices.push_back(std::move(n));
  if (notices.empty()) return;
  session_->begin_notice();
  for (const std::string& n : notices) {
    session_->print_main("\n");
    session_->print_main(n);
    session_->print_main("\n");
  }
  main_window_->refresh_display();
}

void kest_mw::print_notice(std::string_view text) {
  session_->begin_notice();
  session_->print_main(text);
  main_window_->refresh_display();
}

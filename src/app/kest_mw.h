// The main frame: composes the areas (the session, the map, the status
// panels, the text windows, sound and web), owns the main window and the
// input line, lays everything out, and drives the client with its timers.
#pragma once

#include "display/kest_frame.h"
#include "display/kest_server_buffer.h"
#include "display/kest_text_font.h"
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/background.h"
#include "app/frame_area.h"
#include "app/kest_area_history.h"
#include "app/kest_area_log.h"
#include "app/kest_area_map.h"
#include "app/kest_area_reconnect.h"
#include "app/kest_area_scripting.h"
#include "app/kest_area_session.h"
#include "app/kest_area_sound.h"
#include "app/kest_area_speech.h"
#include "app/kest_area_status.h"
#include "app/kest_area_windows.h"
#include "app/kest_open_in_browser.h"
#include "common/browser_address.h"
#include "common/handoff_queue.h"
#include "common/random.h"
#include "app/frame_layout.h"
#include "config/profile.h"
#include "input/command_pipeline.h"
#include "input/kest_input_window.h"
#include "worlds/secret_store.h"
#include "worlds/world_list.h"

class kest_ansi_display;
class kest_main_window;
class key_value_store;
class preferences;
class wxFileDialog;

class kest_mw : public kest_frame, public focus_home, public input_host, public tick_host, private session_host {
 public:
  static constexpr int main_timer_id = 12463;
  static constexpr int ping_timer_id = 12464;
  static constexpr int save_timer_id = 12465;
  static constexpr int main_tick_ms = 20;
  static constexpr int ping_interval_ms = 15000;
  static constexpr int save_interval_ms = 300000;

  // `prefs` is the application's and outlives the frame.
  kest_mw(preferences& prefs, const wxString& title, const wxPoint& pos, const wxSize& size);
  ~kest_mw() override;

  // ---- the areas and the panels the frame owns
  session_area& session() { return *session_; }
  map_area& map() { return *map_; }
  status_area& status() { return *status_; }
  windows_area& windows() { return *windows_; }
  sound_area& sound() { return *sound_; }
  reconnect_area& reconnect() { return *reconnect_; }
  log_area& session_log() { return *log_; }
  history_area& kept_history() { return *history_; }
  scripting_area& scripting() { return *scripting_; }
  speech_area& speech() { return *speech_; }
  // The speech service screen reader mode talks to (a test hands over a
  // recorder); the desktop's until one is given.
  void use_speech(std::unique_ptr<speech_output> output) { speech_->use_output(std::move(output)); }
  preferences& prefs() { return prefs_; }
  kest_main_window* main_window() const { return main_window_; }
  kest_input_window* input() const { return input_; }
  wxDialog* quit_dialog() const { return quit_dialog_; }
  wxDialog* disconnect_dialog() const { return disconnect_dialog_; }

  // ---- life cycle
  // Orderly exit: the countdown runs out on the fourth tick from now.
  void request_exit() {
    session_->leaving_asked();
    quit_countdown_ = 5;
    wake_ticks();
  }
  // Exit or close while logged in asks first.
  void request_exit_confirmed();
  void request_disconnect_confirmed();
  int quit_countdown() const { return quit_countdown_; }
  // An exit request taken back before its countdown ran out.
  void cancel_exit() { quit_countdown_ = 0; }
  // Runs from the tick timer: fast (every main_tick_ms) while something
  // needs it, slowly otherwise; incoming text wakes the frame by itself.
  void main_tick();
  // The network step of every tick, and the exit countdown.
  void poll_server();
  // Something now needs the fast tick (a countdown, a link, a line to send).
  void wake_ticks() override;
  // The tick timer's interval now, 0 while it is stopped.
  int tick_interval_ms() const { return main_timer.IsRunning() ? main_timer.GetInterval() : 0; }
  // Stops the tick timer until something needs it again (tests use it to
  // show what works without ticks).
  void pause_ticks() { main_timer.Stop(); }
  void periodic_save();
  void set_pending_address(std::string_view address) {
    pending_link.set(address);
    wake_ticks();
  }
  // Where worker threads hand results to the GUI thread; run on every tick.
  handoff_queue& handoff() { return handoff_; }
  // The settings came from the store (and are saved) in this directory;
  // empty when there is none.
  void use_loaded_preferences(const std::string& config_dir);
  // The platform's store for installation-wide values.
  static key_value_store& platform_key_value_store();

  // ---- worlds and characters
  // Where the world list is kept: the configuration directory's unless a
  // test names another; empty when there is none (the list is not kept).
  void set_worlds_path(std::string path) {
    worlds_path_ = std::move(path);
    worlds_path_given_ = true;
  }
  std::string worlds_path() const;
  // The desktop's secret store, unless a test gives another.
  void use_secret_store(std::unique_ptr<secret_store> store) { secrets_ = std::move(store); }
  secret_store& secrets();
  // Connects to the world, as the character (null: log in by hand) with
  // its kept login.
  void connect_to_world(const world_entry& world, const character_entry* character);
  // The character set of the world chosen last (Latin-1 until one is).
  world_charset chosen_charset() const { return chosen_charset_; }

  // ---- what the input line and the panels ask of the frame
  // Every outgoing line: local echo, then the command pipeline (the
  // client's own commands, the words understood while disconnected, the
  // server). `echo` is true for typed lines, command buttons and map clicks.
  void process_command(std::string_view line, bool echo) override;
  void send_break() override;
  // The settings in force (the preferences' current profile or its built-in
  // defaults). Changed only through the preferences' setters, whose
  // changes come back to the frame to be applied.
  const profile& settings() const override;
  bool is_logged_in() const override { return session_->is_logged_in(); }
  // A Control shortcut of the input line.
  void perform(const shortcut& action) override;
  void print_notice(std::string_view text) override;
  // Escape stops a reconnect countdown before anything else.
  bool take_escape() override { return reconnect_->stop(); }
  kest_ansi_display* channel_display() override;
  void focus_input() override;
  // The font the text panels share.
  const wxFont& text_font() const override { return text_font_; }
  // The panels' animations, driven by the main timer.
  tick_list& ticks() override { return ticks_; }
  bool bound_key(std::string_view name) override { return scripting_->key(name); }

  // ---- menus, layout and the frame's own surface
  // A menu item of the frame's own menus (menu_ids.h).
  void on_menu(int id);
  // Every panel from the client size and the settings.
  void layout_frame();
  const frame_background& background() const { return background_; }
  // Where the logo and its caption were last painted; empty before the
  // first paint. A left-button press strictly inside opens the web site.
  pixel_rect logo_rect() const { return logo_rect_; }
  // The Save Logfile chooser, set up but not shown.
  std::unique_ptr<wxFileDialog> make_log_dialog();
  // Saves the log to the path chosen with the chooser's filter (0 HTML, 1
  // plain text).
  void save_chosen_log(std::string path, int filter);
  // Writes the main window's log; plain text or HTML. Reports in the main window.
  void save_logfile_to(const std::string& path, bool plain);
  // The font chooser's answer: the shared text font takes it.
  void use_chosen_font(const wxFont& chosen);
  // Where the main window opens: the place and size it had when it last
  // closed, kept on the screen; `fallback` when none is stored. A window
  // manager takes a place as the program's own only when the window is
  // made there.
  static wxRect opening_place(const preferences& prefs, const wxRect& fallback);
  // The frame made there (984 x 728 when nothing is stored), and maximised
  // again when it was; not yet shown.
  static kest_mw* open_where_it_was(preferences& prefs, const wxString& title);

 private:
  // What the session asks of the frame.
  void player_named(std::string_view player) override;
  void session_connecting() override;
  void session_logged_in() override;
  void session_ended() override;
  void flash(flash_target target) override;
  void ping_measured(long ms) override;
  void block_start() override;
  void block_end() override;
  void schedule_ticks() override;
  key_value_store* identifier_store() override;
  void encryption_changed(const std::string& description) override;

  void on_close(wxCloseEvent& event);
  void exit_sequence();
  // False when the settings could not be written.
  bool save_state();
  bool needs_ticks() const;
  // Tells the player what happened to settings files that could not be read.
  void print_settings_notices();
  void following_changed(kest_ansi_display* display);
  void place_main_window_overlays();
  // The client's own "//" commands and the words understood while
  // disconnected, as the pipeline's stages.
  void build_command_pipeline();

  // Menus and what they change.
  void build_menus();
  void update_menu_marks();
  void update_map_size_items();
  // Applies one changed setting: its menu mark, then what the key touches.
  void apply_setting_change(int32_t profile::*field);
  void apply_settings();  // everything again, after a profile change or a reset
  void apply_font();      // the shared font changed: panels measure again
  void apply_theme(bool force);
  void replace_panels();
  // The character's profile becomes current at login.
  void select_profile(const std::string& player);
  void flip_feature(int n);
  void change_font_size(int step);
  void change_input_height(int step);
  void change_channel_height(int step);
  void choose_font();
  // Asks for the number of lines each text window keeps.
  void choose_scrollback_limit();
  void choose_log_folder();
  // The window's size and place go into the settings as it closes.
  void remember_window_place();
  // The aliases, triggers, highlights, timers and keys.
  void edit_scripts();
  void save_logfile();
  // The Connect dialog: worlds and their characters.
  void show_connect_dialog();

  // The information screens and web pages of the Help and Online Info menus.
  void show_keyboard_help();
  void show_command_help();
  void show_basic_commands();
  void show_more_commands();
  void show_about();
  void check_for_updates();
  enum class web_page { web_site, forums, help_search, maps, quests, spells, shops, rules, commands, socials, faq, changes };
  void open_web_page(web_page page);
  void help_unavailable();

  preferences& prefs_;
  int quit_countdown_ = 0;
  std::string config_dir_;
  bool preferences_loaded_ = false;
  bool save_failure_reported_ = false;
  bool ready = false;
  // Identifiers and decoration draw from it; mixed with the start time.
  random_generator random_;
  // The font the text panels share; the areas hold it from their start.
  wxFont text_font_ = default_text_font();
  tick_list ticks_;

  kest_main_window* main_window_ = nullptr;
  kest_input_window* input_ = nullptr;
  wxDialog* quit_dialog_ = nullptr;
  wxDialog* disconnect_dialog_ = nullptr;

  // Worker threads post here until the sound area has stopped them: the
  // queue is declared before the areas and so outlives them.
  handoff_queue handoff_;
  // The session first: its router outlives the text windows that feed it.
  // `areas_` holds them in the order they hear of events: the map, the
  // status panels, the session (whose router ends its diversions before the
  // popup windows go), the text windows, sound and web.
  std::unique_ptr<session_area> session_;
  std::unique_ptr<map_area> map_;
  std::unique_ptr<status_area> status_;
  std::unique_ptr<windows_area> windows_;
  std::unique_ptr<sound_area> sound_;
  std::unique_ptr<reconnect_area> reconnect_;
  std::string worlds_path_;
  bool worlds_path_given_ = false;
  std::unique_ptr<secret_store> secrets_;
  world_charset chosen_charset_ = world_charset::latin1;
  // Observers of the session's pipeline: they go before it.
  std::unique_ptr<log_area> log_;
  std::unique_ptr<history_area> history_;
  std::unique_ptr<scripting_area> scripting_;
  std::unique_ptr<speech_area> speech_;
  std::vector<frame_area*> areas_;
  command_pipeline commands_;

  wxStopWatch tick_clock_;  // time since the previous tick
  client_size_memory size_memory;
  // The window's place and size while neither maximised nor iconised.
  wxRect normal_place_;
  // Where the window opens. A window manager may place a new window itself
  // (openbox does); once it has, the window asks for its place again, which
  // a manager grants a mapped window.
  std::optional<wxPoint> opening_at_;
  wxTimer main_timer;
  wxTimer ping_timer;
  wxTimer save_timer;
  pending_address pending_link;

  void bind_background_handlers();
  void on_background_paint(wxPaintEvent& event);
  void on_background_mouse(wxMouseEvent& event);
  // Makes the background image fit the client size and the current style
  // and colours; `force` draws it again after a colour or style change.
  void refresh_background(bool force);
  // The screen's copy of background_'s image for a paint into `paint_context`
  // (null: none), made once per image; background_ then gives its pixels up.
  void make_screen_background(struct _cairo* paint_context);
  frame_background background_;
  server_image background_screen_;  // the screen copy in the display server
  wxBitmap background_bitmap_;      // or in a bitmap where the paint is not the server's
  pixel_rect logo_rect_;
  wxString caption_;     // the web site's host under the logo, measured once
  wxSize caption_size_;
  // Where the last full paint put the logo and caption, and for what size
  // and layout.
  wxRect logo_at_, caption_at_;
  wxSize placed_for_;
  int placed_layout_ = -1;
};

// The one main frame of the process; null before it is built and after it is
// destroyed.
extern kest_mw* main_frame;

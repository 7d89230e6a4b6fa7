// The main frame: owns every panel, the connection state, the stream parser
// and the three timers that drive the client.
#pragma once

#include "display/kest_frame.h"
#include "display/text_font.h"
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/background.h"
#include "common/browser_address.h"
#include "common/handoff_queue.h"
#include "common/random.h"
#include "app/frame_layout.h"
#include "config/profile.h"
#include "net/output_router.h"
#include "net/socket_layer.h"
#include "net/stream_parser.h"
#include "input/kest_input_window.h"
#include "net/tag_routes.h"

// Sound and votes: the frame's part lives in its own file, which alone knows
// the whole type.
class audio_mixer;
class click_sink;
class sound_registry;
class wxFileDialog;
struct frame_audio;
struct frame_audio_delete {
  void operator()(frame_audio* audio) const;
};

class kest_ansi_display;
struct display_options;
class kest_automap_display;
class kest_automap_frame;
class kest_main_window;
class kest_status_display;
class kest_status_bar;
class kest_group_display;
class kest_direction_buttons;
class kest_hint_buttons;
class kest_fkey_manager;
struct main_window_overlay_input;
struct overlay_panel;

// Deletes the button groups where their types are known (the panels' file),
// so that this header needs only their names.
struct button_group_delete {
  void operator()(kest_direction_buttons* group) const;
  void operator()(kest_hint_buttons* group) const;
  void operator()(kest_fkey_manager* group) const;
};

class kest_mw : public kest_frame, public focus_home, public input_host, public tick_host {
 public:
  static constexpr int main_timer_id = 12463;
  static constexpr int ping_timer_id = 12464;
  static constexpr int save_timer_id = 12465;
  static constexpr int main_tick_ms = 20;
  static constexpr int ping_interval_ms = 15000;
  static constexpr int save_interval_ms = 300000;

  kest_mw(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~kest_mw() override;

  // ---- life cycle
  // Orderly exit: the countdown runs out on the fourth tick from now.
  void request_exit() {
    quit_countdown_ = 5;
    wake_ticks();
  }
  // Runs from the tick timer: fast (every main_tick_ms) while something
  // needs it, slowly otherwise; incoming text wakes the frame by itself.
  void main_tick();
  // Something now needs the fast tick (a countdown, a link, a line to send).
  void wake_ticks();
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

  // ---- connection (the network step of every tick and its sequences)
  // `port_text` null: the default port; otherwise its leading number.
  void start_connection(const char* port_text);
  void drop_connection(const char* message);
  void poll_server();
  void send_ping();

  // ---- server stream
  void parse_server_bytes(const char* bytes, int count);
  void reset_parser() { parser.reset(); }
  void dispatch_tag(const char* name, const char* payload, int length);
  void apply_config_switch(const config_switch& c);
  // The character's profile becomes current at login.
  void select_profile(const std::string& player);
  // The server assigns the installation identifier; empty: a new one.
  void set_uuid(std::string_view id);

  // An established connection (not while an attempt is still running).
  bool connected() const { return link_.connected(); }
  bool connecting() const { return link_.connecting(); }
  int server_socket() const { return link_.connected() ? link_.socket() : -1; }
  // The link's buffers, for tests and the status bar.
  const server_link& link() const { return link_; }
  server_link& link() { return link_; }

  // Queues a line for the server when a connection exists.
  void send_line(std::string_view text);

  // ---- every outgoing line: local echo, the client's own commands, the
  // server. `echo` is true for typed lines, command buttons and map clicks.
  void process_command(std::string_view line, bool echo) override;
  void send_break() override;
  void send_abort();
  // "//history": the input line lists its recent lines.
  void print_history();
  // The information screens and web pages of the Help and Online Info menus.
  void show_keyboard_help();
  void show_command_help();
  void show_basic_commands();
  void show_more_commands();
  void show_about();
  void check_for_updates();
  enum class web_page { web_site, forums, help_search, maps, quests, spells, shops, rules, commands, socials, faq, changes };
  void open_web_page(web_page page);
  // Exit or close while logged in asks first.
  void request_exit_confirmed();
  void request_disconnect_confirmed();

  // The settings in force (the preferences store's current profile or its
  // built-in defaults). Read here; changed only through the store's setters,
  // whose changes come back to `apply_setting_change`.
  profile& settings();
  const profile& settings() const override;
  // Applies one changed setting: its menu mark, then what the key touches.
  void apply_setting_change(int32_t profile::*field);
  bool is_logged_in() const override { return logged_in; }
  // Sound output on or off, kept beside the profiles.
  void set_system_audio_enable(int32_t value);

  // ---- menus and what they change
  void build_menus();
  void update_menu_marks();
  void apply_settings();      // everything again, after a profile change or a reset
  void apply_font();          // the shared font changed: panels measure again
  void apply_theme(bool force);
  void replace_panels();
  void set_automap_shown(bool shown);
  // A Control shortcut of the input line.
  void perform(const shortcut& action) override;
  void print_notice(std::string_view text) override;
  // Reparents the map panel (docked in the frame or the main window's text
  // area, or in its own window) and shows or hides it from the settings.
  void place_automap();
  void apply_automap_visibility();
  void update_map_size_items();
  void save_logfile();
  // The Save Logfile chooser, set up but not shown.
  std::unique_ptr<wxFileDialog> make_log_dialog();
  // Saves the log to the path chosen with the chooser's filter (0 HTML, 1
  // plain text).
  void save_chosen_log(std::string path, int filter);
  // Writes the main window's log; plain text or HTML. Reports in the main window.
  void save_logfile_to(const std::string& path, bool plain);
  void choose_font();
  // Asks for the number of lines each text window keeps.
  void choose_scrollback_limit();
  // The font chooser's answer: the shared text font takes it.
  void use_chosen_font(const wxFont& chosen);
  void on_menu(int id);
  // The platform's store for installation-wide values.
  static class key_value_store& platform_key_value_store();

  // ---- output routing: where server text goes, and client messages
  output_router& router() { return *router_; }
  // Starts a client message block in the main window.
  void begin_notice();
  // Client text in the main window, never in a diverted target.
  void print_main(std::string_view text);

  // ---- focus and panels
  void focus_input() override;
  // The panels' animations, driven by the main timer.
  tick_list& ticks() override { return ticks_; }
  void following_changed(kest_ansi_display* display);
  void layout_frame();

  // ---- the frame's own surface behind the panels
  // Makes the background image fit the client size and the current style
  // and colours; `force` draws it again after a colour or style change.
  void refresh_background(bool force);
  const frame_background& background() const { return background_; }
  // Where the logo and its caption were last painted; empty before the
  // first paint. A left-button press strictly inside opens the web site.
  pixel_rect logo_rect() const { return logo_rect_; }

  // ---- what the input line's shortcuts reach; the menus share them
  void flip_automap();
  // Popup window n (1 to 10) opened if closed, closed if open.
  void toggle_popup(int n);
  // The Control Shift 2 to 9 feature flips (3, the hit-point bar, is also
  // Control P).
  void flip_feature(int n);
  // Each a step of +1 or -1.
  void change_font_size(int step);
  void change_map_size(int step);
  void change_input_height(int step);
  void change_channel_height(int step);
  // The channel window's current display; null while there is none.
  kest_ansi_display* channel_display() override;
  const wxFont& text_font() const override { return text_font_; }

  // ---- status panels and button bars (kest_mw_panels.cpp)
  void create_status_panels();
  void status_panel_tag(const tag_route& route, std::string_view data);
  void status_panels_logged_in();
  void status_panels_disconnected();
  void place_status_panels(const frame_layout& layout);
  void flash_status_panel(flash_target target);
  // The connect sequence starts with empty hint buttons.
  void status_panels_connecting();
  // "dirs": the keypad switches on or off and lights the room's exits.
  void status_panels_dirs(std::string_view data);
  // A "bkpong": the round trip in milliseconds.
  void status_panels_ping(long ms);
  // The shared text font changed size or face: the panels measure again.
  void status_panels_font_changed();
  // Another button colour theme: every button paints itself again.
  void status_panels_theme_changed();
  // The main window started or stopped following new text (the padlock).
  void status_panels_following_changed();
  // The group list's part of the main window's overlay ("Embedded").
  bool group_in_text_area() const;
  // The group list's own height (it fits its rows).
  int group_display_height() const;
  void group_overlay_input(main_window_overlay_input& in) const;
  void place_group_overlay(const overlay_panel& group);
  kest_status_display* status_display() const { return status_display_; }
  kest_status_bar* status_bar() const { return status_bar_; }
  kest_group_display* group_display() const { return group_display_; }
  kest_direction_buttons* direction_buttons() const { return direction_buttons_.get(); }
  kest_hint_buttons* hint_buttons() const { return hint_buttons_.get(); }
  kest_fkey_manager* fkey_buttons() const { return fkey_buttons_.get(); }

  // ---- channel and popup windows (kest_mw_windows.cpp)
  void create_text_windows();
  void text_window_tag(const tag_route& route, std::string_view data);
  void text_windows_logged_in();
  void text_windows_disconnected();
  void place_text_windows(const frame_layout& layout);
  void flash_popup_buttons();
  void save_text_windows();
  // Around each received block of server bytes: channel tabs that took
  // text redraw once at its end.
  void text_windows_block_start();
  void text_windows_block_end();
  // "//chanclear" and "C&lear Scrollback".
  void clear_channels();
  // After a font or colour theme change.
  void text_windows_font();
  void text_windows_display_options(const display_options& options);
  void text_windows_theme();
  // The server's popup window of that name, for "divert" and "append".
  text_target* popup_target(std::string_view name);
  // The "&Windows" menu's own items (the popup windows and the reset).
  void windows_menu_command(int id);
  class kest_channel_window* channel_window() const { return channel_window_.get(); }
  class kest_popup_manager* popups() const { return popups_.get(); }

  // ---- sound and votes (kest_mw_audio.cpp)
  void create_audio();
  void audio_tag(const tag_route& route, std::string_view data);
  void audio_tick();
  void save_audio_state();
  void close_audio();
  // The "Enable Sounds" switch: on opens the output, off closes it; a start
  // that fails leaves the switch at 0.
  void switch_sound(int32_t value);
  // What a button press plays: the noise tick.
  click_sink& clicks();
  // The sound output, owned by the frame's sound part and closed with it.
  audio_mixer& mixer();
  // The thump of walking into a wall.
  void play_wall_bump();
  // The sound pack, made on the first sound; null before.
  sound_registry* sound_pack();
  // The "&Vote" menu from the vote table, or null when it has no entry.
  wxMenu* make_vote_menu();
  static constexpr int vote_for_all_id = 12435;
  static constexpr int vote_entry_first_id = 12436;  // .. 12443
  static constexpr int voting_reminders_id = 12444;
  void on_vote_menu(int id);
  // Seconds since 1970 for votes and reminders (tests set their own clock).
  void set_vote_clock(std::function<int64_t()> clock);
  // How many reminder checks ran so far.
  int voting_checks() const;

  // ---- state, read-only outside the frame
  bool started() const { return started_; }
  int quit_countdown() const { return quit_countdown_; }
  // An exit request taken back before its countdown ran out.
  void cancel_exit() { quit_countdown_ = 0; }
  const std::string& uuid() const { return uuid_; }
  // The latest latency answer in milliseconds, -1 before the first.
  long last_ping_ms() const { return last_ping_ms_; }
  // When the character logged in and when the player last sent a line
  // (seconds since 1970), for the voting reminder.
  long login_time() const { return login_time_; }
  long last_command_time() const { return last_command_time_; }
  // The exits of the current room, for the map and the direction buttons.
  int exit_mask() const { return exit_mask_; }
  // The settings came from the store (and are saved) in this directory;
  // empty when there is none.
  void use_loaded_preferences(const std::string& config_dir);
  // Tells the player what happened to settings files that could not be read.
  void print_settings_notices();

  // ---- the panels the frame owns
  kest_main_window* main_window() const { return main_window_; }
  kest_input_window* input() const { return input_; }
  kest_automap_frame* automap_frame() const { return automap_frame_; }
  kest_automap_display* automap() const { return automap_; }
  wxDialog* quit_dialog() const { return quit_dialog_; }
  wxDialog* disconnect_dialog() const { return disconnect_dialog_; }

 private:
  bool logged_in = false;
  bool started_ = false;
  int quit_countdown_ = 0;
  std::string uuid_;
  long login_time_ = 0;
  long last_command_time_ = 0;
  int exit_mask_ = 0;
  std::string config_dir_;
  long last_ping_ms_ = -1;
  bool preferences_loaded_ = false;
  bool save_failure_reported_ = false;
  // Identifiers and decoration draw from it; mixed with the start time.
  random_generator random_;
  // The font the text panels share.
  wxFont text_font_ = default_text_font();

  kest_main_window* main_window_ = nullptr;
  kest_input_window* input_ = nullptr;
  kest_automap_frame* automap_frame_ = nullptr;
  kest_automap_display* automap_ = nullptr;
  wxDialog* quit_dialog_ = nullptr;
  wxDialog* disconnect_dialog_ = nullptr;

  void on_close(wxCloseEvent& event);
  void exit_sequence();
  // False when the settings could not be written.
  bool save_state();

  void send_control_line(char control);

  void place_main_window_overlays();
  void flash(flash_target target);

  void finish_connecting();
  // Incoming text: read when the socket is readable, draw once after.
  void watch_server_socket();
  // Reads what arrived, up to a bound.
  enum class read_outcome { nothing, drained, backlog };
  read_outcome read_server();
  // When the main view may draw its next frame.
  std::chrono::steady_clock::time_point next_frame_at() const;
  bool feed_server_bytes(const char* bytes, int count);
  bool needs_ticks() const;
  void schedule_ticks();

  // Status panels and button bars.
  kest_status_display* status_display_ = nullptr;
  kest_status_bar* status_bar_ = nullptr;
  kest_group_display* group_display_ = nullptr;
  // The groups only arrange their buttons; the buttons are the frame's
  // children and go with it.
  std::unique_ptr<kest_direction_buttons, button_group_delete> direction_buttons_;
  std::unique_ptr<kest_hint_buttons, button_group_delete> hint_buttons_;
  std::unique_ptr<kest_fkey_manager, button_group_delete> fkey_buttons_;

  // Channel and popup windows. Shared pointers: their types stay unknown
  // to the files that destroy the frame.
  std::shared_ptr<class kest_channel_window> channel_window_;
  std::shared_ptr<class kest_popup_manager> popups_;
  std::shared_ptr<class popup_host> popup_host_;

  // Where worker threads post: declared before everything that owns a
  // worker (sound and votes), so it is destroyed after them.
  handoff_queue handoff_;
  // Sound and votes.
  std::unique_ptr<frame_audio, frame_audio_delete> audio_;
  sound_registry& open_sound_pack();
  void rebuild_vote_menu();

  server_link link_;
  class socket_watch;
  struct socket_watch_deleter {
    void operator()(socket_watch* watch) const;
  };
  std::unique_ptr<socket_watch, socket_watch_deleter> socket_watch_;
  wxStopWatch tick_clock_;  // time since the previous tick
  std::optional<output_router> router_;
  bool ready = false;
  tick_list ticks_;
  client_size_memory size_memory;
  std::unique_ptr<stream_sink> sink;
  stream_parser parser;
  wxTimer main_timer;
  wxTimer ping_timer;
  wxTimer save_timer;
  wxStopWatch latency;
  pending_address pending_link;

  void bind_background_handlers();
  void on_background_paint(wxPaintEvent& event);
  void on_background_mouse(wxMouseEvent& event);
  frame_background background_;
  wxBitmap background_bitmap_;  // the screen copy of background_'s image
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


// Opens an address with the desktop's default handler ("http://" added when
// the text has no scheme). Always reports success, as the desktop gives no
// reliable answer.
bool open_in_browser(std::string_view address);
// What open_in_browser runs; tests put a recorder here instead of a browser.
extern void (*browser_launcher)(const std::string& url);

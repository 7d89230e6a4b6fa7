// The one road of every outgoing line: local echo, the client's own "//"
// commands, the words understood while disconnected, and the server.
#include <ctime>

#include "common/environment.h"
#include "app/kest_mw.h"
#include "common/words.h"
#include "display/kest_ansi_display.h"
#include "input/client_commands.h"
#include "input/kest_input_window.h"
#include "input/command_pipeline.h"
#include "net/socket_layer.h"
#include "app/kest_area_windows.h"
#include "worlds/reconnect_backoff.h"

namespace {

constexpr const char* dash_line = "\n-----------------------------------------------------";
constexpr int bright = 1;
constexpr int yellow = 0x33;
constexpr int white = 0x37;

}  // namespace

// Every line goes to the pipeline. Before that, the echo is printed only while logged in, with
// local echo on, and when the caller asked for it. The echoed line is framed as a blank line, then
// ">" in bright yellow, the line in plain attributes, "<" in bright yellow, and, with the
// separator on, a run of 73 dashes in bright white. The menu's connect and disconnect pass echo as
// false, so they run without being echoed.
void kest_mw::process_command(std::string_view line, bool echo) {
  session_->note_command();
  const profile& s = settings();

  if (is_logged_in() && s.local_echo && echo) {
    main_window_->reset_attributes();
    session_->print_main("\n");
    // An empty line never gets the extra blank line or the dashes, even with the separator setting
    // on.
    const bool separate = s.cmd_separator && !line.empty();
    if (separate) session_->print_main("\n");
    main_window_->set_attribute_codes(bright, yellow);
    session_->print_main(">");
    main_window_->reset_attributes();
    session_->print_main(line);
    main_window_->set_attribute_codes(bright, yellow);
    session_->print_main("<");
    if (separate) {
      main_window_->set_attribute_codes(bright, white);
      session_->print_main("\n" + std::string(73, '-'));
    }
    main_window_->reset_attributes();
    main_window_->refresh_display();
    // What the window shows goes into the session log too; never a line
    // typed while the input hides what is typed.
    if (!input_->hidden()) log_->typed_line(line);
  }

  // Submitted whether or not it was echoed; which stage handles the line is decided inside the
  // pipeline.
  commands_.submit(line);
}

// Adds, in this order, the speech stage, the client command stage, the alias expansion stage and
// the offline stage, then sets the wire as the last step. A stage that handles a line returns
// without calling next, and the line goes no further.
void kest_mw::build_command_pipeline() {
  // "//speak ..." works in and out of a session, so a key binding can
  // speak.
  commands_.add_stage([this](std::string_view line, const command_pipeline::pass_on& next) {
    // The line passes on only when the speech service's command returns false for it.
    if (!speech_->command(line)) next(line);
  });
  // The client's own "//" commands never reach the server.
  commands_.add_stage([this](std::string_view line, const command_pipeline::pass_on& next) {
    // The logged-in state is passed to the classifier, so which lines count as client commands can
    // depend on it.
    switch (classify_client_command(line, is_logged_in())) {
      // Each handled case returns without calling next, so the server never sees that line.
      case client_command::commands_help: return show_command_help();
      case client_command::keyboard_help: return show_keyboard_help();
      case client_command::echo:
        session_->print_main("\n");
        // Prints what next_word returns for the line, starting on a fresh line.
        session_->print_main(next_word(line));
        main_window_->refresh_display();
        return;
      case client_command::send_break: return send_break();
      case client_command::history: return input_->print_history();
      case client_command::quit: return request_exit();
      case client_command::disconnect:
        // Flagged as asked for before the drop, as the wire stage does for the game's quit, so
        // this close is treated in the same way.
        session_->leaving_asked();
        return session_->drop_connection("Disconnecting.");
      case client_command::clear:
        main_window_->clear_display();
        main_window_->refresh_display();
        return;
      case client_command::debug_fill: {
        main_window_->debug_fill(random_);
        main_window_->refresh_display();
        return;
      }
      case client_command::icons:
      case client_command::sound_test:
        // Both commands share this branch; word_match picks the tag name "icons" or "sound", and
        // the session's dispatch_tag gets that name together with the rest of the line.
        session_->dispatch_tag(word_match(line, "//icons") ? "icons" : "sound", next_word(line));
        main_window_->refresh_display();
        return;
      case client_command::clear_channels:
        windows_->clear_channels();
        main_window_->refresh_display();
        return;
      case client_command::ping: return session_->send_ping();
      // A line that is not a client command leaves the switch and goes on to next.
      case client_command::none: break;
    }
    next(line);
  });
  // Aliases and command stacking: what the player typed becomes the
  // commands they meant.
  commands_.add_stage([this](std::string_view line, const command_pipeline::pass_on& next) {
    // Expansion is handed next itself, so it passes on the commands it makes from the line.
    scripting_->expand(line, next);
  });
  // While disconnected a few words still work. While an attempt runs there
  // is nowhere to send a line yet, and a second "connect" must not start a
  // second attempt; leaving still works.
  commands_.add_stage([this](std::string_view line, const command_pipeline::pass_on& next) {
    // While connected the line goes straight on to the wire. While disconnected no line reaches
    // the wire, and any word other than the offline ones is dropped without a message.
    if (session_->connected()) return next(line);
    // The port is cut at the first space, tab or newline. For "connect 4000 x" it is "4000"; for a
    // bare "connect" it is empty, and start_connection gets nullptr.
    const std::string_view port = next_word(line);
    const std::string port_text(port.substr(0, port.find_first_of(" \t\n")));
    switch (classify_offline_word(line)) {
      case offline_word::connect:
        // While an attempt is running, a second connect does nothing.
        if (!session_->connecting()) session_->start_connection(port.empty() ? nullptr : port_text.c_str());
        break;
      case offline_word::quit: request_exit(); break;
      case offline_word::none: break;
    }
  });
  // The wire is the final step after every stage has passed the line on.
  commands_.set_wire([this](std::string_view line) {
    // The game's own "quit" (typed, or sent by a Logoff button) ends the
    // session on purpose: the close that follows is not retried.
    if (session_->connected() && asks_game_to_close(line)) session_->leaving_asked();
    session_->send_line(line);
  });
}

// Sends the control byte 0x03 as its own control line.
void kest_mw::send_break() { session_->send_control_line('\x03'); }

// Prints with reset attributes and, unlike the other notices, without begin_notice or the dashed
// frame.
void kest_mw::show_command_help() {
  static constexpr const char* lines[] = {
      "\nBrack Control Commands -------------------------------",
      "\n//commands               - this help screen",
      "\n//help                   - show keyboard shortcuts",
      "\n//echo                   - echo the given string",
      "\n//break                  - send TTY *break*",
      "\n//history                - show recent client history",
      "\n//clear                  - quick clear of all backscroll",
      "\n//quit                   - quick program exit",
      "\n//disconnect             - quick disconnect",
      "\n",
      "\nCommands Used While Disconnected -----------------------",
      "\nconnect <port>           - connect on a specified port",
      "\nquit                     - quick program exit",
      "\n",
  };
  main_window_->reset_attributes();
  session_->print_main("\n");
  for (const char* l : lines) session_->print_main(l);
  main_window_->refresh_display();
}

void kest_mw::show_keyboard_help() {
  session_->begin_notice();
  session_->print_main(dash_line);
  static constexpr const char* lines[] = {
      "\nKeyboard controls you can use with this client:",
      "\n",
      "\nPgUp/PgDn         - lock and scroll the screen (any other key to unlock)",
      "\nEscape            - erase current line",
      "\nControl D         - (break) erase current line and stop all aliases",
      "\nControl \\         - (abort) erase current line and stop all aliases",
      "\nControl K         - erase/kill current line",
      "\nControl M         - toggle automap window",
      "\nControl P         - toggle hitpoint display bar",
      "\nControl S         - freeze screen scrolling",
      "\nControl Z         - freeze screen scrolling",
      "\nControl Q         - unfreeze screen scrolling",
      "\nControl -         - decrease font size",
      "\nControl +         - increase font size",
      "\nControl [         - decrease automap size",
      "\nControl ]         - increase automap size",
      "\nControl {         - decrease input window size",
      "\nControl }         - increase input window size",
      "\nControl 1-9       - quick open/close of popup windows",
      "\nControl-Shift 1-9 - quick enable/disable of various features",
      "\nControl Tab       - next channel tab (with Shift the one before)",
      "\nControl-Shift W   - close the popup window opened last",
      "\nControl-Shift N   - show or hide the tabbed channel window",
      "\nControl-Alt S     - screen reader mode on or off",
      "\nControl-Alt H X E A G - say health, experience, enemy, area, group",
      "\nAlt 1-9           - say the last 1 to 9 lines",
      "\nControl-Alt arrows - review the text by line and word (Home, End, C copies)",
  };
  for (const char* l : lines) session_->print_main(l);
  // The F1 to F12 line is listed only while logged in.
  if (is_logged_in()) session_->print_main("\nF1-F12            - trigger aliases 'f01' through 'f12'");
  session_->print_main("\nUp/Down           - look through previous commands");
  session_->print_main(dash_line);
  session_->print_main("\n");
  main_window_->refresh_display();
}

// Picks one of two messages: one for when there is no connection, one for when connected but not
// yet logged in.
void kest_mw::help_unavailable() {
  session_->begin_notice();
  session_->print_main(dash_line);
  session_->print_main(!session_->connected() ? "\nYou must be connected to the server to view the in-game help."
                                    : "\nSorry, but in-game help isn't available until after you have logged in.");
  session_->print_main("\n(The on-line help is the same, you could try there instead.)");
  session_->print_main(dash_line);
  session_->print_main("\n");
  main_window_->refresh_display();
}

void kest_mw::show_basic_commands() {
  // Logged in, the server answers "help" itself; otherwise the local notice is printed instead.
  if (session_->connected() && is_logged_in()) return session_->send_line("help");
  help_unavailable();
}

void kest_mw::show_more_commands() {
  if (session_->connected() && is_logged_in()) return session_->send_line("help me");
  help_unavailable();
}

void kest_mw::show_about() {
  session_->begin_notice();
  session_->print_main("\n");
  session_->print_main(dash_line);
  session_->print_main("\nVarnholm MUD Client Version ");
  session_->print_main(client_version);
  session_->print_main("\n");
  session_->print_main("\n");
  session_->print_main("Config directory: ");
  session_->print_main(config_dir_);
  session_->print_main("\n");
  session_->print_main("Your settings and downloaded sounds are kept there.");
  session_->print_main(dash_line);
  session_->print_main("\n");
  // The server's version reply arrives later as ordinary server text, after this local block.
  if (session_->connected() && is_logged_in()) session_->send_line("version");
  else session_->print_main("\nUnable to retrieve server version.");
  main_window_->refresh_display();
}

void kest_mw::check_for_updates() {
  if (session_->connected() && is_logged_in()) return session_->send_line("update");
  session_->begin_notice();
  session_->print_main(dash_line);
  session_->print_main("\nSorry, you must be logged in to check for updates.");
  session_->print_main(dash_line);
  session_->print_main("\n");
  main_window_->refresh_display();
}

// Indexes the table with int(page), so the rows must follow the order of the web_page enumerators,
// and page must be one of them. info_server chooses which address the path is appended to.
void kest_mw::open_web_page(web_page page) {
  struct entry {
    bool info_server;
    const char* path;
    const char* message;
  };
  static constexpr entry pages[] = {
      {false, "/?bk", "\nOpening the main Varnholm web page in your browser..."},
      {false, "/forum", "\nOpening the Varnholm Player Forums in your browser..."},
      {true, "/help", "\nOpening the help page search engine in your browser..."},
      {false, "/maps?bk", "\nOpening the Varnholm Maps page in your web browser..."},
      {false, "/quests?bk", "\nOpening the Varnholm Quest Guides in your web browser..."},
      {true, "/spells", "\nOpening the Varnholm Spells and Skills page in your web browser..."},
      {true, "/shops", "\nOpening the Varnholm Stores and Shops page in your web browser..."},
      {true, "/rules", "\nOpening the Varnholm Rules in your web browser..."},
      {true, "/commands", "\nOpening the Varnholm Command list in your web browser..."},
      {true, "/socials", "\nOpening the Varnholm Social list in your web browser..."},
      {true, "/faq", "\nOpening the Varnholm FAQ in your web browser..."},
      {true, "/changes", "\nOpening the Varnholm Changelog in your web browser..."},
  };
  const entry& e = pages[int(page)];
  // The browser gets http_base of the chosen address followed by the row's path, for example the
  // web site base followed by "/forum".
  open_in_browser(http_base(e.info_server ? info_server_address() : web_site_address()) + e.path);
  session_->begin_notice();
  session_->print_main("\n");
  session_->print_main(e.message);
  session_->print_main("\n");
  main_window_->refresh_display();
}


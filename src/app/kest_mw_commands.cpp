// The one road of every outgoing line: local echo, the client's own "//"
// commands, the words understood while disconnected, and the server.
#include <ctime>

#include "common/environment.h"
#include "app/kest_mw.h"
#include "common/words.h"
#include "display/debug_fill.h"
#include "display/kest_ansi_display.h"
#include "input/client_commands.h"
#include "input/kest_input_window.h"
#include "net/socket_layer.h"

namespace {

constexpr const char* dash_line = "\n-----------------------------------------------------";
constexpr int bright = 1;
constexpr int yellow = 0x33;
constexpr int white = 0x37;

}  // namespace

void kest_mw::process_command(std::string_view line, bool echo) {
  last_command_time_ = long(std::time(nullptr));
  const profile& s = settings();

  if (logged_in && s.local_echo && echo) {
    main_window_->reset_attributes();
    print_main("\n");
    const bool separate = s.cmd_separator && !line.empty();
    if (separate) print_main("\n");
    main_window_->set_attribute_codes(bright, yellow);
    print_main(">");
    main_window_->reset_attributes();
    print_main(line);
    main_window_->set_attribute_codes(bright, yellow);
    print_main("<");
    if (separate) {
      main_window_->set_attribute_codes(bright, white);
      print_main("\n" + std::string(73, '-'));
    }
    main_window_->reset_attributes();
    main_window_->refresh_display();
  }

  switch (classify_client_command(line, logged_in)) {
    case client_command::commands_help: return show_command_help();
    case client_command::keyboard_help: return show_keyboard_help();
    case client_command::echo:
      print_main("\n");
      print_main(next_word(line));
      main_window_->refresh_display();
      return;
    case client_command::send_break: return send_break();
    case client_command::history: return print_history();
    case client_command::quit: return request_exit();
    case client_command::disconnect: return drop_connection("Disconnecting.");
    case client_command::clear:
      main_window_->clear_display();
      main_window_->refresh_display();
      return;
    case client_command::debug_fill: {
      render_list_figures figures;
      figures.run_size = sizeof(render_run);
      figures.runs = main_window_->core.run_count();
      debug_fill(main_window_->text->store, random_, figures);
      main_window_->refresh_display();
      return;
    }
    case client_command::icons:
    case client_command::sound_test: {
      const std::string rest(next_word(line));
      dispatch_tag(word_match(line, "//icons") ? "icons" : "sound", rest.c_str(), int(rest.size()));
      main_window_->refresh_display();
      return;
    }
    case client_command::clear_channels:
      clear_channels();
      main_window_->refresh_display();
      return;
    case client_command::ping: return send_ping();
    case client_command::none: break;
  }

  if (link_.connected()) {
    send_line(line);
    return;
  }
  // While an attempt runs there is nowhere to send a line yet, and a second
  // "connect" must not start a second attempt; leaving still works.
  const std::string_view port = next_word(line);
  const std::string port_text(port.substr(0, port.find_first_of(" \t\n")));
  switch (classify_offline_word(line)) {
    case offline_word::connect:
      if (!link_.connecting()) start_connection(port.empty() ? nullptr : port_text.c_str());
      break;
    case offline_word::quit: request_exit(); break;
    case offline_word::none: break;
  }
}

void kest_mw::send_control_line(char control) {
  // Whatever was received but not shown, and whatever was typed but not
  // sent, is thrown away: the player wants the game to stop now.
  link_.reset_buffers();
  send_line(std::string_view(&control, 1));
  main_window_->follow();
  main_window_->reset_attributes();
  print_main("\n");
  reset_parser();
  main_window_->follow();
  main_window_->refresh_display();
}

void kest_mw::send_break() { send_control_line('\x03'); }
void kest_mw::send_abort() { send_control_line('\x1a'); }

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
  print_main("\n");
  for (const char* l : lines) print_main(l);
  main_window_->refresh_display();
}

void kest_mw::show_keyboard_help() {
  begin_notice();
  print_main(dash_line);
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
  };
  for (const char* l : lines) print_main(l);
  if (logged_in) print_main("\nF1-F12            - trigger aliases 'f01' through 'f12'");
  print_main("\nUp/Down           - look through previous commands");
  print_main(dash_line);
  print_main("\n");
  main_window_->refresh_display();
}

namespace {
void help_unavailable(kest_mw& mw) {
  mw.begin_notice();
  mw.print_main(dash_line);
  mw.print_main(!mw.connected() ? "\nYou must be connected to the server to view the in-game help."
                                       : "\nSorry, but in-game help isn't available until after you have logged in.");
  mw.print_main("\n(The on-line help is the same, you could try there instead.)");
  mw.print_main(dash_line);
  mw.print_main("\n");
  mw.main_window()->refresh_display();
}
}  // namespace

void kest_mw::show_basic_commands() {
  if (connected() && logged_in) return send_line("help");
  help_unavailable(*this);
}

void kest_mw::show_more_commands() {
  if (connected() && logged_in) return send_line("help me");
  help_unavailable(*this);
}

void kest_mw::show_about() {
  begin_notice();
  print_main("\n");
  print_main(dash_line);
  print_main("\nVarnholm MUD Client Version ");
  print_main(client_version);
  print_main("\n");
  print_main("\n");
  print_main("Config directory: ");
  print_main(config_dir_);
  print_main("\n");
  print_main("Your settings and downloaded sounds are kept there.");
  print_main(dash_line);
  print_main("\n");
  if (connected() && logged_in) send_line("version");
  else print_main("\nUnable to retrieve server version.");
  main_window_->refresh_display();
}

void kest_mw::check_for_updates() {
  if (connected() && logged_in) return send_line("update");
  begin_notice();
  print_main(dash_line);
  print_main("\nSorry, you must be logged in to check for updates.");
  print_main(dash_line);
  print_main("\n");
  main_window_->refresh_display();
}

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
  open_in_browser(http_base(e.info_server ? info_server_address() : web_site_address()) + e.path);
  begin_notice();
  print_main("\n");
  print_main(e.message);
  print_main("\n");
  main_window_->refresh_display();
}

void kest_mw::print_history() { input_->print_history(); }

// How the client prints its own messages: always in the main window.
#include "app/kest_area_session.h"
#include "display/kest_ansi_display.h"

void session_area::begin_notice() {
  main_.follow();
  main_.reset_attributes();
  print_main("\n");
  reset_parser();
}

void session_area::print_main(std::string_view text) { main_.display_text(text); }

void session_area::set_main_colours(int first, int second) { main_.set_attribute_codes(first, second); }

void session_area::show_main() { main_.refresh_display(); }

void session_area::send_control_line(char control) {
  // Whatever was received but not shown, and whatever was typed but not
  // sent, is thrown away: the player wants the game to stop now.
  link_.reset_buffers();
  send_line(std::string_view(&control, 1));
  main_.follow();
  main_.reset_attributes();
  print_main("\n");
  reset_parser();
  main_.follow();
  main_.refresh_display();
}

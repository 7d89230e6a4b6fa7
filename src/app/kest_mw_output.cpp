// How the client prints its own messages: always in the main window.
#include "app/kest_mw.h"
#include "display/kest_ansi_display.h"

void kest_mw::begin_notice() {
  main_window_->follow();
  main_window_->reset_attributes();
  print_main("\n");
  reset_parser();
}

void kest_mw::print_main(std::string_view text) { main_window_->display_text(text); }

void kest_mw::print_notice(std::string_view text) {
  begin_notice();
  print_main(text);
  main_window_->refresh_display();
}

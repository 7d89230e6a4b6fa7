// Where server text goes (the main window, a popup window the server diverts
// to, or a chat channel) and how the client prints its own messages.
#include "app/kest_mw.h"
#include "display/kest_ansi_display.h"

void kest_mw::route_text(const char* run, int length) {
  if (channel_diversion) {
    // Channel text lands in the main window until the tabbed channel
    // window exists to take it.
    main_window->parse_stream(run, length);
    return;
  }
  current_output->parse_stream(run, length);
}

kest_ansi_display* kest_mw::find_popup_display(std::string_view) {
  // No popup windows exist yet, so every name is unknown.
  return nullptr;
}

namespace {
void no_such_popup(kest_mw& mw) {
  mw.current_output = mw.main_window;
  mw.main_window->reset_attributes();
  mw.print_main("\n");
  mw.print_main("Sorry, no popup window by that name has been defined.\n");
  mw.print_main("\n");
  mw.main_window->refresh_display();
}
}  // namespace

void kest_mw::divert_to(std::string_view name) {
  kest_ansi_display* popup = find_popup_display(name);
  if (!popup) return no_such_popup(*this);
  current_output = popup;
  popup->freeze_display();
  popup->clear_display();
}

void kest_mw::end_divert() {
  kest_ansi_display* target = current_output;
  target->refresh_display();
  const int position = target->scroll_bar_position();
  target->thaw_display();
  target->restore_position(position);
  current_output = main_window;
}

void kest_mw::append_to(std::string_view name) {
  kest_ansi_display* popup = find_popup_display(name);
  if (!popup) return no_such_popup(*this);
  current_output = popup;
}

void kest_mw::end_append() {
  current_output->refresh_display();
  current_output->reset_to_end();
  current_output = main_window;
}

void kest_mw::channel_divert(std::string_view) { channel_diversion = true; }

void kest_mw::end_channel_divert() { channel_diversion = false; }

void kest_mw::begin_notice() {
  main_window->follow();
  main_window->reset_attributes();
  print_main("\n");
  reset_parser();
}

void kest_mw::print_main(std::string_view text) { main_window->display_text(text); }

void kest_mw::print_notice(std::string_view text) {
  begin_notice();
  print_main(text);
  main_window->refresh_display();
}

// The channel window and the server's popup windows in the frame.
#include "app/kest_mw.h"

void kest_mw::create_text_windows() {}

void kest_mw::text_window_tag(const tag_route&, std::string_view) {}

void kest_mw::text_windows_logged_in() {}

void kest_mw::text_windows_disconnected() {}

void kest_mw::place_text_windows(const frame_layout&) {}

void kest_mw::flash_popup_buttons() {}

void kest_mw::save_text_windows() {}

// The status panels and button bars in the frame: built with it, fed by
// their server tags, placed by the frame's layout, reset by the session.
#include "app/kest_mw.h"

void kest_mw::create_status_panels() {}

void kest_mw::status_panel_tag(const tag_route&, std::string_view) {}

void kest_mw::status_panels_logged_in() {}

void kest_mw::status_panels_disconnected() {}

void kest_mw::place_status_panels(const frame_layout&) {}

void kest_mw::flash_status_panel(flash_target) {}

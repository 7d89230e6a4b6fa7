// The main-frame operations the input line's shortcuts reach before the menus
// and panels behind them exist.
#include "app/kest_mw.h"

void kest_mw::flip_automap() {}  // takes effect once the menus exist
void kest_mw::toggle_popup(int) {}  // takes effect once the menus exist (only while logged in)
void kest_mw::flip_feature(int) {}  // takes effect once the menus exist
void kest_mw::change_font_size(int) {}  // takes effect once the menus exist
void kest_mw::change_map_size(int) {}  // takes effect once the menus exist
void kest_mw::change_input_height(int) {}  // takes effect once the menus exist
void kest_mw::change_channel_height(int) {}  // takes effect once the menus exist
kest_ansi_display* kest_mw::channel_display() { return nullptr; }  // the channel window comes later

// The channel window and the server's popup windows in the frame.
#include "app/kest_mw.h"

#include "app/menu_ids.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "input/kest_input_window.h"
#include "windows/kest_channel_window.h"
#include "windows/kest_popup_window.h"

namespace {

// What the popup windows ask of the frame: its outgoing road, the player's
// stored window places and the router.
class frame_popup_host final : public popup_host {
 public:
  // Keeps the frame by reference, so this host must not outlive the kest_mw it was built from;
  // create_text_windows stores it in a member of that same frame.
  explicit frame_popup_host(kest_mw& mw) : mw_(mw) {}
  void process_command(std::string_view line, bool echo) override { mw_.process_command(line, echo); }
  popup_record find_popup_geometry(const std::string& name) const override {
    return shared_preferences.find_popup_geometry(name);
  }
  void store_popup_geometry(const popup_record& record) override { shared_preferences.store_popup_geometry(record); }
  void forget_display(kest_ansi_display& display) override { mw_.router().forget(display); }
  // A key typed while a popup has focus is sent on to the main command line: the frame comes to
  // the front, the input gets focus, and the editor receives the same key event.
  void type_into_input(const wxKeyEvent& key) override {
    mw_.Raise();
    mw_.focus_input();
    mw_.input()->editor->take_key(key);
  }

 private:
  kest_mw& mw_;
};

}  // namespace

void kest_mw::create_text_windows() {
  // The host is built before the manager because the manager is given a reference to *popup_host_,
  // and the member keeps that object alive for the frame's lifetime.
  popup_host_ = std::make_shared<frame_popup_host>(*this);
  popups_ = std::make_shared<kest_popup_manager>(this, *popup_host_, text_font_);
  channel_window_ = std::make_shared<kest_channel_window>(this, text_font_);
  // Read from the settings on every call, so a change takes effect without rebinding; with
  // channel_window_enable 1 and channel_window_dupe 0 it yields true, while a dupe of 1 yields
  // false.
  channel_window_->text_alone = [this] {
    const profile& s = settings();
    return s.channel_window_enable != 0 && s.channel_window_dupe == 0;
  };
  // The router gets a plain pointer and does not own the window, so channel_window_ must stay
  // alive while the router can route to it.
  router().set_channels(channel_window_.get());
  // One binding covers every id from windows_menu_first_id through windows_menu_reset_id, and each
  // of them goes to the popup manager.
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { windows_menu_command(e.GetId()); }, windows_menu_first_id,
       windows_menu_reset_id);
}

text_target* kest_mw::popup_target(std::string_view name) {
  // Before create_text_windows has run there is no manager, and any name then finds no target.
  return popups_ ? popups_->find_popup_display(name) : nullptr;
}

void kest_mw::windows_menu_command(int id) { popups_->menu_command(id); }

void kest_mw::text_window_tag(const tag_route& route, std::string_view data) {
  // Only window_create tags are acted on; tags of any other kind are ignored.
  if (route.kind == tag_kind::window_create) popups_->create_popup(data);
}

void kest_mw::text_windows_logged_in() {}

// Popups belong to a session, so drop_connection removes them all.
void kest_mw::text_windows_disconnected() { popups_->destroy_popups(); }

void kest_mw::place_text_windows(const frame_layout& layout) {
  const panel_rect& p = layout.popup_buttons.rect;
  popups_->place_group(p.x, p.y, p.width, p.height);
  popups_->set_group_visible(layout.popup_buttons.shown);
  const panel_rect& c = layout.channel_window.rect;
  channel_window_->place_group(c.x, c.y, c.width, c.height);
  channel_window_->set_group_visible(layout.channel_window.shown);
}

void kest_mw::flash_popup_buttons() { popups_->flash_buttons(); }

void kest_mw::save_text_windows() { popups_->save_positions(); }

// These two calls bracket parser.feed in parse_server_bytes, so the channel window sees each chunk
// from the server as one block.
void kest_mw::text_windows_block_start() { channel_window_->mark_blocks_start(); }

void kest_mw::text_windows_block_end() { channel_window_->mark_blocks_end(); }

void kest_mw::clear_channels() { channel_window_->clear_channels(); }

void kest_mw::text_windows_display_options(const display_options& options) {
  channel_window_->set_display_options(options);
  popups_->set_display_options(options);
}

void kest_mw::text_windows_font() {
  channel_window_->set_channel_font(text_font_);
  popups_->set_popup_font(text_font_);
}

void kest_mw::text_windows_theme() {
  channel_window_->refresh_group();
  popups_->refresh_group();
}

void kest_mw::toggle_popup(int n) {
  // Does nothing until the player is logged in.
  if (logged_in) popups_->toggle_nth(n);
}

kest_ansi_display* kest_mw::channel_display() { return channel_window_->current_display(); }

// The channel window and the server's popup windows in the frame.
#include "app/kest_area_windows.h"

#include "app/frame_layout.h"
#include "app/menu_ids.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "net/output_router.h"
#include "net/tag_registry.h"
#include "windows/kest_channel_window.h"
#include "windows/kest_popup_window.h"

// What the popup windows ask of the frame: its outgoing road, the player's
// stored window places and the router.
class windows_popup_host final : public popup_host {
 public:
  windows_popup_host(preferences& prefs, output_router& router, command_sink& commands,
                   std::function<void(const wxKeyEvent&)> type_into_input)
      : prefs_(prefs), router_(router), commands_(commands), type_into_input_(std::move(type_into_input)) {}
  void process_command(std::string_view line, bool echo) override { commands_.process_command(line, echo); }
  popup_record find_popup_geometry(const std::string& name) const override {
    return prefs_.find_popup_geometry(name);
  }
  void store_popup_geometry(const popup_record& record) override { prefs_.store_popup_geometry(record); }
  void forget_display(kest_ansi_display& display) override { router_.forget(display); }
  void type_into_input(const wxKeyEvent& key) override { type_into_input_(key); }

 private:
  preferences& prefs_;
  output_router& router_;
  command_sink& commands_;
  std::function<void(const wxKeyEvent&)> type_into_input_;
};

windows_area::windows_area(wxFrame* frame, preferences& prefs, output_router& router, command_sink& commands,
                           const session_view& session, const wxFont& font,
                           std::function<void(const wxKeyEvent&)> type_into_input)
    : prefs_(prefs), router_(router), session_(session), font_(font) {
  // The manager keeps a reference to this host. Because popup_host_ is declared before popups_,
  // members are destroyed in reverse order, so the manager is torn down while the host is still
  // alive.
  popup_host_ = std::make_unique<windows_popup_host>(prefs, router, commands, std::move(type_into_input));
  popups_ = std::make_unique<kest_popup_manager>(frame, *popup_host_, font_);
  channel_window_ = std::make_unique<kest_channel_window>(frame, font_);
  // The settings are read on every call, so a settings change takes effect without rebinding. For
  // example, enable 1 with dupe 0 gives true; enable 1 with dupe 1, or enable 0, gives false.
  channel_window_->text_alone = [this] {
    const profile& s = prefs_.settings();
    return s.channel_window_enable != 0 && s.channel_window_dupe == 0;
  };
  // The router keeps a plain pointer to the channel window, which lives exactly as long as this
  // area.
  router_.set_channels(channel_window_.get());
  // Every menu id from windows_menu_first_id to windows_menu_reset_id, both included, goes to the
  // popup manager.
  frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { windows_menu_command(e.GetId()); }, windows_menu_first_id,
              windows_menu_reset_id);
}

windows_area::~windows_area() = default;

void windows_area::register_tags(tag_registry& tags) {
  // A "window_create" tag from the server builds a popup from the tag's payload.
  tags.on("window_create", [this](const tag_call& t) { popups_->create_popup(t.payload); });
}

text_target* windows_area::popup_target(std::string_view name) { return popups_->find_popup_display(name); }

void windows_area::windows_menu_command(int id) { popups_->menu_command(id); }

// On disconnect every popup window is destroyed, so a new session starts with none.
void windows_area::disconnected() { popups_->destroy_popups(); }

void windows_area::place(const frame_layout& layout) {
  const panel_rect& p = layout.popup_buttons.rect;
  popups_->place_group(p.x, p.y, p.width, p.height);
  popups_->set_group_visible(layout.popup_buttons.shown);
  const panel_rect& c = layout.channel_window.rect;
  channel_window_->place_group(c.x, c.y, c.width, c.height);
  channel_window_->set_group_visible(layout.channel_window.shown);
}

void windows_area::flash_popup_buttons() { popups_->flash_buttons(); }

void windows_area::save() { popups_->save_positions(); }

void windows_area::block_start() { channel_window_->mark_blocks_start(); }

void windows_area::block_end() { channel_window_->mark_blocks_end(); }

void windows_area::clear_channels() { channel_window_->clear_channels(); }

void windows_area::set_display_options(const display_options& options) {
  channel_window_->set_display_options(options);
  popups_->set_display_options(options);
}

void windows_area::font_changed() {
  channel_window_->set_channel_font(font_);
  popups_->set_popup_font(font_);
}

void windows_area::theme_changed() {
  channel_window_->refresh_group();
  popups_->refresh_group();
}

void windows_area::toggle_popup(int n) {
  // Toggling is ignored until the player is logged in.
  if (session_.is_logged_in()) popups_->toggle_nth(n);
}

void windows_area::close_newest_popup() { popups_->close_newest(); }

void windows_area::cycle_channel_tab(int step) { channel_window_->cycle_tab(step); }

kest_ansi_display* windows_area::channel_display() { return channel_window_->current_display(); }

void windows_area::copy_to_channel(std::string_view channel, std::string_view text) {
  channel_window_->copy_text(channel, text);
}

void windows_area::copy_to_popup(std::string_view popup, std::string_view text) {
  // An unknown popup name drops the text silently. Otherwise the whole text is parsed in one call
  // and the display redrawn once.
  if (text_target* target = popup_target(popup)) {
    target->parse_stream(text.data(), int(text.size()), nullptr);
    target->refresh_display();
  }
}

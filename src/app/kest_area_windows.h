// The channel window and the server's popup windows in the frame.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "app/frame_area.h"
#include "common/panel_host.h"

class kest_ansi_display;
class kest_channel_window;
class kest_popup_manager;
class output_router;
class preferences;
class text_target;
class wxKeyEvent;
class wxFont;
class wxFrame;
struct display_options;

class windows_area final : public frame_area {
 public:
  // `type_into_input`: a key pressed in a popup window that the input line
  // takes as if it had been typed there.
  // The windows write in `font`, which the frame keeps and changes.
  windows_area(wxFrame* frame, preferences& prefs, output_router& router, command_sink& commands,
               const session_view& session, const wxFont& font,
               std::function<void(const wxKeyEvent&)> type_into_input);
  ~windows_area() override;

  void register_tags(tag_registry& tags) override;
  void disconnected() override;
  void font_changed() override;
  void theme_changed() override;
  void save() override;
  void place(const frame_layout& layout) override;

  // The palette and scrollback limit, for every window made now or later.
  void set_display_options(const display_options& options);
  // Around each received block of server bytes: channel tabs that took
  // text redraw once at its end.
  void block_start();
  void block_end();
  void flash_popup_buttons();
  // "//chanclear" and "C&lear Scrollback".
  void clear_channels();
  // Popup window n (1 to 10) opened if closed, closed if open.
  void toggle_popup(int n);
  // The popup window opened last that is still open, closed.
  void close_newest_popup();
  // The channel window's next (+1) or previous (-1) tab shown.
  void cycle_channel_tab(int step);
  // The server's popup window of that name, for "divert" and "append".
  text_target* popup_target(std::string_view name);
  // The channel window's current display; null while there is none.
  kest_ansi_display* channel_display();
  // A copy of a line (server text, its colours as codes) for a channel tab
  // or a popup window, past the text pipeline; the server's own routing
  // stays as it was.
  void copy_to_channel(std::string_view channel, std::string_view text);
  void copy_to_popup(std::string_view popup, std::string_view text);

  kest_channel_window* channel_window() const { return channel_window_.get(); }
  kest_popup_manager* popups() const { return popups_.get(); }

 private:
  // The "&Windows" menu's own items (the popup windows and the reset).
  void windows_menu_command(int id);

  preferences& prefs_;
  output_router& router_;
  const session_view& session_;
  const wxFont& font_;
  std::unique_ptr<class windows_popup_host> popup_host_;
  std::unique_ptr<kest_popup_manager> popups_;
  std::unique_ptr<kest_channel_window> channel_window_;
};

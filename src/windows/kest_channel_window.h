// The tabbed channel window: a strip above the main text with one tab and
// one scrollback display per chat channel, plus "(all)". The rules (order,
// pages, unread marks, geometry) are the channel_list's; these windows
// draw them and turn clicks into its calls.
#pragma once

#include <wx/font.h>

#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "buttons/kest_button.h"
#include "display/kest_ansi_display.h"
#include "display/kest_embedded_window.h"
#include "net/output_router.h"
#include "windows/channel_list.h"

class kest_channel_window;

// A small square that shows one diagonal line: top left to bottom right
// when up, bottom left to top right when pressed. It acts on a left press.
class kest_channel_paging_button : public kest_embedded_window {
 public:
  kest_channel_paging_button(wxWindow* parent, std::function<void()> on_press);
  void set_state(int state);
  int state() const { return state_; }

  void layout(bool) override { redraw_now(); }
  void draw(wxDC& dc) override;

 private:
  std::function<void()> on_press_;
  int state_ = 0;
};

// A channel's tab. Its look follows the window only (state 0 shown, 1
// unread, 2 read); the mouse does nothing to it but the click.
class kest_channel_button : public kest_button {
 public:
  // `channel` -1: the "(no channel)" placeholder, which has no paging button.
  kest_channel_button(wxWindow* parent, kest_channel_window& window, int channel, const wxFont& font);

  void rebuild_images() override;
  void set_label_font(const wxFont& font);
  void place_tab(const tab_rect& r, const tab_rect& paging);
  void set_look(tab_look look);

  // The button that switches the channel's page; none on the placeholder.
  kest_channel_paging_button* paging_button() const { return paging_; }
  const int channel;

 private:
  kest_channel_paging_button* paging_ = nullptr;
  kest_channel_window& window_;
  wxFont font_;
};

// A channel's scrollback; its top frame lines open under its own tab.
class kest_channel_display : public kest_ansi_display {
 public:
  kest_channel_display(wxWindow* parent, const wxFont& font, const wxString& name, kest_channel_button* tab);
  void draw(wxDC& dc) override;

  // Puts the display on the window's list of those that took text in this
  // block: true the first time in a block.
  bool list_for_block() { return !std::exchange(listed_, true); }
  // A new block: off the list again.
  void unlist() { listed_ = false; }

 private:
  kest_channel_button* const tab_;
  bool listed_ = false;
};

class kest_channel_window : public kest_transparent_window, public channel_sink {
 public:
  kest_channel_window(wxWindow* frame, const wxFont& font);
  ~kest_channel_window() override;

  // ---- the router's side
  void divert_channel(std::string_view name) override;
  void end_diversion() override { list_.end_diversion(); }
  void channel_text(const char* run, int length, text_pipeline* pipeline) override;
  // Text for the named channel (made when new) outside the server's
  // diversion, which is left as it was.
  void copy_text(std::string_view name, std::string_view text);
  bool takes_channel_text_alone() const override { return text_alone ? text_alone() : false; }
  // Whether channel text stays out of the main window (the frame's settings).
  std::function<bool()> text_alone;

  // "//chanclear" and "C&lear Scrollback": every channel goes.
  void clear_channels();
  // Around each received block: every display that took text redraws once.
  void mark_blocks_start();
  void mark_blocks_end();
  // The shown channel's display, or the placeholder's.
  kest_ansi_display* current_display();
  void set_channel_font(const wxFont& font);
  // Every channel's display, those made later included.
  void set_display_options(const display_options& options);

  void show_group(bool shown) override;
  void layout_group() override;
  void refresh_group() override;

  // ---- clicks
  void tab_clicked(int channel);
  void tab_page_clicked(int channel);
  void page_clicked();
  // Control+Tab and Control+Shift+Tab: the next or previous tab shown.
  void cycle_tab(int step);

  const channel_list& channels() const { return list_; }
  kest_channel_button* tab(int channel) const;
  kest_channel_display* display(int channel) const;
  kest_channel_button* placeholder_tab() const { return placeholder_tab_; }
  kest_ansi_display* placeholder_display() const { return placeholder_display_; }
  kest_channel_paging_button* paging_button() const { return paging_; }

 private:
  struct parts {
    kest_channel_button* tab;
    kest_channel_display* display;
  };
  void make_parts(int channel);
  void update_tab(int channel);
  // Measures the tab font: after a font change.
  void measure_tabs();
  // Places and shows the tabs the row holds now and hides those that left
  // it; the tabs off the row are not touched, so a new channel costs at
  // most one row of tabs, however many channels there are.
  void update_row(bool on);
  // Shows the selected channel's display (hiding the one shown before).
  void show_display(int channel, bool on);

  channel_list list_;
  std::map<int, parts> parts_;
  wxFont font_;
  display_options options_;
  wxSize text_size_{1, 1};
  channel_tab_layout layout_;
  std::vector<int> row_;  // the channels whose tabs the row shows, left to right
  int row_first_ = 0;     // the index in the page of the row's first tab
  int shown_display_ = -1;
  // The displays that took text since the last received block began.
  std::vector<int> took_text_;
  kest_channel_button* placeholder_tab_;
  kest_ansi_display* placeholder_display_;
  kest_channel_paging_button* paging_;
};

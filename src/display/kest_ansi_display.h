// A scrollback display: a text panel and a vertical scroll bar, the scroll
// state (following the newest text or held by the player), the colour
// parser and the render list. The main window, channel tabs and popup
// windows are all displays.
#pragma once

#include <wx/scrolbar.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "common/text_target.h"
#include "display/display_core.h"
#include "display/kest_embedded_window.h"
#include "display/kest_textctrl.h"
#include "display/scroll_model.h"

class kest_find_bar;
class random_generator;

class kest_ansi_scrollbar : public wxScrollBar {
 public:
  explicit kest_ansi_scrollbar(wxWindow* parent);
};

// What the player chose for the text of every display: the palette future
// text is coloured with and how many display lines each keeps (0 keeps
// every line). Whoever makes displays hands it to each, those made later
// included.
struct display_options {
  palette_id palette = palette_id::standard;
  int scrollback_lines = 0;
};

class kest_ansi_display : public kest_embedded_window, public text_target, private scroll_events {
 public:
  kest_ansi_display(wxWindow* parent, wxWindowID id, const wxFont& font, const wxString& name);
  ~kest_ansi_display() override;

  void layout(bool size_changed) override;
  bool tick(int elapsed_ms) override;
  void draw(wxDC& dc) override;

  // ---- output
  // Server text: the display's text stream parses it and hands the lines to
  // `core`, which draws them.
  bool parse_stream(const char* bytes, int length, text_pipeline* pipeline) override {
    return incoming_.feed(bytes, length, pipeline);
  }
  // Without observers, each call a block of its own.
  bool parse_stream(const char* bytes, int length) { return parse_stream(bytes, length, nullptr); }
  // Everything below that writes draws the partial line the stream holds
  // first, so text shows in the order it came.
  void display_text(std::string_view text) override;
  void set_attribute_codes(int first, int second);
  void reset_attributes() override;
  // Shows new text at once (the client's own messages).
  void refresh_display() override;
  // Shows text received from the server within one frame interval: text
  // streaming in draws at most one frame per display refresh.
  void show_received();
  void clear_display() override;
  void freeze_display() override;
  void thaw_display() override;
  void colour_flash(std::string_view arguments) override;
  // A line of server text whose head is on screen while its end has not
  // arrived (a prompt), as far as it went.
  const styled_line& partial_line() const { return incoming_.partial_line(); }

  // ---- scrolling
  void follow() { scroll.follow(); }
  void hold() { scroll.hold(); }
  void scroll_by(int lines) { scroll.scroll_by(lines); }
  void line_up(int n) { scroll.line_up(n); }
  void line_down(int n) { scroll.line_down(n); }
  void page_up() { scroll.page_up(); }
  void page_down() { scroll.page_down(); }
  void scroll_to_position(int position);
  void restore_position(int position) override { scroll.restore_position(position); }
  void reset_to_end() override { scroll.reset_to_end(); }
  bool is_following() const { return scroll.following(); }
  // Where the thumb stands, or will once a held-back update is shown.
  int scroll_bar_position() const override;

  void show_scroll_bar(bool shown);
  bool scroll_bar_shown() const { return scroll_bar_shown_; }
  void set_framed(bool on);
  void set_wrap(bool on);
  void set_display_font(const wxFont& font);
  void set_options(const display_options& options);
  void init_display_colours(const wxFont& font);
  // Popup windows: the first line at the top, never held.
  void make_top_anchored();

  // ---- finding text: the find bar along the bottom, made when first opened.
  kest_find_bar* open_find();
  kest_find_bar* find_bar() const { return find_bar_; }
  // Whether the keyboard is in the find bar (its keys are its own).
  bool find_bar_has_focus() const;
  // The bar opened or closed: the text takes the room that is left.
  void find_bar_shown_changed();

  // ---- split scrollback: while the view is held, the newest lines show in
  // a pane below the history, so nothing arriving is missed.
  void set_split_scrollback(bool on);
  bool split_scrollback() const { return split_enabled_; }
  // Whether the pane with the newest lines shows now.
  bool split() const;

  kest_textctrl* text = nullptr;
  kest_ansi_scrollbar* scroll_bar = nullptr;
  // The newest lines while split; made with the first split.
  kest_textctrl* live = nullptr;
  display_core core;
  scroll_model scroll;

 private:
  text_stream incoming_;

 public:
  // Told when the display starts or stops following the newest text (the
  // status bar's scroll lock shows it).
  std::function<void(kest_ansi_display&)> on_following_changed;

 private:
  bool scroll_bar_shown_ = true;
  bool framed_ = true;
  kest_find_bar* find_bar_ = nullptr;
  bool split_enabled_ = false;
  int split_y_ = -1;  // where the divider is drawn while split
  // Places the text, the live pane and the find bar in the room inside the
  // frame, without touching the scroll state.
  void place_text_panes();
  void repaint() override;
  void set_scroll_bar(int position, int thumb, int range) override;
  void following_changed() override;
  void rebuild_from_render_list();
  bool paints_directly() const override { return true; }
  void show_scroll_bar_state();

  // The scroll bar is set only when its state changes, and while the view
  // follows streaming text at most a few times a second.
  struct bar_state {
    int position = -1, thumb = -1, range = -1;
    bool operator==(const bar_state&) const = default;
  };
  static constexpr int following_bar_interval_ms = 250;
  bar_state wanted_bar_;
  bar_state shown_bar_;
  std::chrono::steady_clock::time_point bar_set_{};
  wxTimer bar_timer_;
};

// The main frame's display; the automap and group panels may float over its
// text area.
class kest_main_window : public kest_ansi_display {
 public:
  kest_main_window(wxWindow* parent, const wxFont& font);
  void layout(bool size_changed) override;

  // What the frame asks of the main window's text area.
  void open_links_with(std::function<void(std::string_view address)> open);
  void set_url_hotlinking(bool on);
  void set_compact_mode(bool on);
  // When the text area may draw its next frame.
  std::chrono::steady_clock::time_point next_text_frame_at() const;
  // The whole log, as plain text or HTML.
  void write_log(std::FILE* file, bool plain);
  // "//debugfill": generated lines and the report of what they cost.
  void debug_fill(random_generator& random);

  // The "Main Scrollbar" option: the bar shows while it is on.
  void enable_scroll_bar(bool on);

  // Places the panels that float over the text area after each layout; the
  // frame owns them and knows the settings that decide where they go.
  std::function<void()> place_overlays;

 private:
  bool scroll_bar_enabled_ = true;
};

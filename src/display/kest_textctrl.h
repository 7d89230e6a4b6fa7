// The panel that draws a display's stored lines, scrolls them, selects with
// the mouse, copies to the clipboard and opens links.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <wx/font.h>

#include "display/display_core.h"
#include "display/kest_embedded_window.h"
#include "display/kest_text_painter.h"
#include "display/text_search.h"
#include "display/text_store.h"

class kest_ansi_display;

class kest_textctrl : public kest_embedded_window {
 public:
  // A child of the display that owns it; scrolling by wheel or drag moves
  // the owner's view.
  kest_textctrl(kest_ansi_display* owner, const wxFont& font);

  void layout(bool size_changed) override;
  bool tick(int elapsed_ms) override;
  void draw(wxDC& dc) override;

  void set_font(const wxFont& font);
  const wxFont& font() const { return font_; }
  int visible_lines() const { return store.visible_lines(); }
  // Starts a background flash from the words of a "colorflash" event.
  void colour_flash(std::string_view arguments);
  // Drops the selection (the input line's Escape and Control C).
  void clear_selection();
  // The text the selection covers, as copied to the clipboard.
  std::string selection_text() const;
  // What draws the runs of text (cached glyphs unless told otherwise).
  void use_painter(std::unique_ptr<text_painter> painter) {
    painter_ = std::move(painter);
    ++painter_serial_;
  }
  const text_painter& painter() const { return *painter_; }

  // Compact mode: one pixel less per line, from the next font change on.
  void set_compact_mode(bool on) { compact_mode_ = on; }
  // Whether clicking a link opens it.
  void set_url_hotlinking(bool on) { url_hotlinking_ = on; }
  bool url_hotlinking() const { return url_hotlinking_; }

  // Highlights every match of `search` in view, and the one `place` holds
  // in a colour of its own; null for none. Both outlive the highlighting.
  void show_matches(const text_search* search, const search_place* place);
  // Draws the newest lines of another text panel (the live part of a split
  // display) instead of its own store; null for its own.
  void mirror(kest_textctrl* source) { source_ = source; }
  bool mirroring() const { return source_ != nullptr; }

  // The colours a match is drawn on; its text is drawn black on them.
  static constexpr rgb match_colour{255, 255, 0};
  static constexpr rgb current_match_colour{255, 140, 0};

  text_store store;
  colour_flash_list flashes;
  // Where a clicked link's address goes; the owner opens it later, so the
  // click never waits on the desktop's browser.
  std::function<void(std::string_view address)> open_link;

 private:
  kest_ansi_display* const owner_;
  bool compact_mode_ = false;
  bool url_hotlinking_ = true;
  // Lines scrolled per drag step while a selection is dragged past an edge.
  int drag_speed = 0;
  bool link_click = false;

  void measure_font();
  void draw_line(wxDC& dc, const text_store& from, int n, int y);
  void draw_text(wxDC& dc, const text_store& from, const char* text, int length, int x, int y, rgb colour,
                 uint8_t decoration);
  void on_mouse(wxMouseEvent& event);
  void publish_selection();
  bool click_link(const text_position& at);
  wxFont font_;
  std::unique_ptr<text_painter> painter_ = make_glyph_painter();
  text_line line_buffer_;  // the line being drawn, reused so a frame allocates nothing
  const text_search* search_ = nullptr;
  const search_place* place_ = nullptr;
  std::vector<search_span> spans_;  // the matches in view, by line and column
  kest_textctrl* source_ = nullptr;
  long painter_serial_ = 0;

  // What the last frame showed, row by row, so that the next frame keeps
  // the rows it still shows (moved when the text scrolled) and draws only
  // the others. Rows count from the anchored edge: from the bottom while
  // the newest line is at the bottom, else from the top.
  struct frame_record {
    const text_store* store = nullptr;
    uint64_t generation = 0;
    wxSize size;
    int line_height = 0;
    rgb background;
    wxFont font;
    long painter = -1;
    bool top_anchored = false;
    bool ink_kept_in_rows = false;  // no row's ink spilled into another
    int64_t start = 0;              // the line at row 0, counted with the dropped ones
    // Per row: the line it shows (counted with the dropped ones), blank_row
    // for none, or changing_row for one that must be drawn again (the
    // newest line, which may still grow, or a row cut by the edge).
    std::vector<int64_t> rows;
    bool marked = false;  // a selection or matches were drawn
    text_selection selection;
    std::vector<search_span> spans;
  };
  static constexpr int64_t blank_row = -1;
  static constexpr int64_t changing_row = -2;
  frame_record shown_;
  bool ink_spills_ = false;  // a run of this frame may have left its row
  void draw_rows(wxDC& dc, const text_store& from, const frame_record& frame, int first_line, const wxFont& font,
                 const std::vector<bool>* only);
};

// Puts text on the system clipboard, retrying while another program holds it.
bool copy_to_clipboard(const std::string& text);

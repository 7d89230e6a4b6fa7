#include "display/kest_textctrl.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <algorithm>

#include "display/kest_ansi_display.h"
#include "text/charset.h"

namespace {

wxColour to_wx(rgb c) { return wxColour(c.red(), c.green(), c.blue()); }

// Selection is inclusive of its end column.
bool selected(const text_selection& s, int line, int column) {
  if (!s.active) return false;
  if (line < s.start_line || line > s.end_line) return false;
  if (line == s.start_line && column < s.start_column) return false;
  if (line == s.end_line && column > s.end_column) return false;
  return true;
}

}  // namespace

kest_textctrl::kest_textctrl(kest_ansi_display* owner, const wxFont& font)
    : kest_embedded_window(owner, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0, "text control"),
      owner_(owner),
      font_(font) {
  measure_font();
  store.wrap_width = -1;
  // Streaming text draws a new frame up to 30 times a second.
  keep_buffer_in_server(true);
  for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                          wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                          wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &kest_textctrl::on_mouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    if (store.selection.active) publish_selection();
    store.selection.active = false;
    store.selection.selecting = false;
  });
  bind_focus_redirect(this);
}

void kest_textctrl::measure_font() {
  wxBitmap bitmap(16, 16, 32);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font_);
  std::array<int, 256> widths{};
  for (int c = 1; c <= 126; ++c) {
    const char s[2] = {char(c), 0};
    widths[size_t(c)] = dc.GetTextExtent(wxString::From8BitData(s, 1)).x;
  }
  // The Latin-1 letters, for the names of 8-bit servers.
  for (int c = 0xA0; c <= 0xFF; ++c) widths[size_t(c)] = dc.GetTextExtent(wxString(wxUniChar(c))).x;
  int line_height = dc.GetTextExtent("f").y;
  if (compact_mode_) --line_height;
  store.set_metrics(widths, line_height);
  // Other characters are measured the first time they come.
  store.set_character_measure([font = font_](uint32_t code_point) {
    wxBitmap scratch(16, 16, 32);
    wxMemoryDC measuring(scratch);
    measuring.SetFont(font);
    return measuring.GetTextExtent(wxString(wxUniChar(code_point))).x;
  });
}

void kest_textctrl::set_font(const wxFont& font) {
  font_ = font;
  measure_font();
  store.rebuild_lines();
}

void kest_textctrl::layout(bool) {
  const wxSize size = GetClientSize();
  store.set_panel_size(size.x, size.y);
  if (size.x != store.wrap_width) {
    store.rebuild_lines();
    store.wrap_width = size.x;
  }
  redraw_now();
}

void kest_textctrl::show_matches(const text_search* search, const search_place* place) {
  search_ = search;
  place_ = place;
  redraw_now();
}

void kest_textctrl::draw(wxDC& dc) {
  const wxSize size = GetSize();
  dc.SetBackground(wxBrush(to_wx(store.background_colour())));
  dc.Clear();
  store.repaint_requested = false;
  if (source_) return draw_mirror(dc);
  const int lh = store.line_height();
  if (lh <= 0) return;
  std::lock_guard<std::mutex> lock(store.mutex());
  spans_.clear();
  if (search_ && !search_->empty()) {
    // Only the lines in view are searched, each frame.
    const int rows = size.y / lh + 1;
    const int top = store.top_anchored ? std::max(store.view_line, 0) : store.view_line - rows;
    const std::optional<search_hit> current = place_ ? place_->get(store, *search_) : std::nullopt;
    search_->spans(store, top, top + rows, current, spans_);
  }
  dc.SetBackgroundMode(wxTRANSPARENT);
  painter_->begin(dc, font_);
  if (!store.top_anchored) {
    const int first = store.first_shown_line();
    for (int n = store.view_line, y = size.y - lh - 1; n >= first && y > -lh; --n, y -= lh) draw_line(dc, store, n, y);
  } else if (size.y > 0) {
    for (int n = std::max(store.view_line, 0), y = 0; n <= store.last_line() && y < size.y; ++n, y += lh)
      draw_line(dc, store, n, y);
  }
  painter_->end(dc);
}

// Text with characters of several bytes is drawn in runs the toolkit lays
// out itself, except that a wide (two-cell) character is placed alone at
// the position the store gave it, so the columns after it stay where the
// store put them.
void kest_textctrl::draw_text(wxDC& dc, const text_store& from, const char* text, int length, int x, int y, rgb colour,
                              uint8_t decoration) {
  // A mirror draws in its source's font.
  const wxFont& font = source_ ? source_->font_ : font_;
  if (decoration & text_decoration::underline) {
    // A filled row rather than a line, which would be smoothed over two rows.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(to_wx(colour)));
    dc.DrawRectangle(x, y + from.line_height() - 2, from.text_width(text, length), 1);
  }
  if (decoration & text_decoration::italic) {
    // The toolkit slants it; the painter's own glyphs are upright. The
    // painter's runs so far are finished first, so the order stays.
    painter_->end(dc);
    dc.SetFont(font.Italic());
    dc.SetTextForeground(to_wx(colour));
    wxString s = wxString::FromUTF8(text, size_t(length));
    if (s.empty() && length > 0) s = wxString::From8BitData(text, size_t(length));
    dc.DrawText(s, x, y);
    dc.SetFont(font);
    painter_->begin(dc, font);
    return;
  }
  const std::array<int, 256>& widths = from.width_table();
  bool plain = true;
  for (int i = 0; i < length && plain; ++i) plain = static_cast<unsigned char>(text[i]) < 0x80;
  if (plain) {
    painter_->draw(dc, text, length, x, y, colour, widths);
    return;
  }
  int run = 0, run_x = x;
  for (int i = 0; i < length;) {
    uint32_t cp;
    const int n = decode_utf8(text + i, size_t(length - i), cp);
    const int w = from.code_point_width(cp);
    if (code_point_columns(cp) == 2) {
      if (i > run) painter_->draw(dc, text + run, i - run, run_x, y, colour, widths);
      painter_->draw(dc, text + i, n, x, y, colour, widths);
      run = i + n;
      run_x = x + w;
    }
    x += w;
    i += n;
  }
  if (length > run) painter_->draw(dc, text + run, length - run, run_x, y, colour, widths);
}

// The newest lines of the source, bottom-anchored, as its own view would
// show them while following.
void kest_textctrl::draw_mirror(wxDC& dc) {
  const text_store& from = source_->store;
  const int lh = from.line_height();
  if (lh <= 0) return;
  const int height = GetSize().y;
  std::lock_guard<std::mutex> lock(from.mutex());
  spans_.clear();
  dc.SetBackgroundMode(wxTRANSPARENT);
  painter_->begin(dc, source_->font_);
  const int first = from.screen_start();
  for (int n = from.last_line(), y = height - lh - 1; n >= first && y > -lh; --n, y -= lh) draw_line(dc, from, n, y);
  painter_->end(dc);
}

void kest_textctrl::draw_line(wxDC& dc, const text_store& from, int n, int y) {
  if (!from.read_line(n, line_buffer_)) return;
  const text_selection& sel = from.selection;
  const bool line_selected = !source_ && sel.active && n >= sel.start_line && n <= sel.end_line;
  // The matches on this line, in column order.
  const auto span = std::lower_bound(spans_.begin(), spans_.end(), n,
                                     [](const search_span& s, int line) { return s.line < line; });
  const auto spans_end = std::find_if(span, spans_.end(), [n](const search_span& s) { return s.line != n; });
  const bool line_matched = span != spans_end;
  int x = 1;
  int column = 0;
  // 0 plain, 1 selected, 2 a match, 3 the current match.
  auto mark = [&](int col) {
    if (line_selected && selected(sel, n, col)) return 1;
    for (auto s = span; s != spans_end; ++s)
      if (col >= s->column && col < s->column + s->length) return s->current ? 3 : 2;
    return 0;
  };
  auto fill = [&](rgb colour, int left, int width) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(to_wx(colour)));
    dc.DrawRectangle(left, y, width, from.line_height());
  };
  for (const text_chunk& c : line_buffer_.chunks) {
    // A background the text chose lies under the text, and under a
    // selection or match, which cover it.
    if (c.decoration & text_decoration::painted) fill(c.background, x, c.width);
    if (!line_selected && !line_matched) {
      draw_text(dc, from, c.text, c.length, x, y, c.foreground, c.decoration);
      x += c.width;
      column += c.length;
      continue;
    }
    // A chunk that straddles a selection or match edge is drawn in parts,
    // never inside a character.
    int i = 0;
    while (i < c.length) {
      const int in = mark(column + i);
      int j = i + utf8_length(c.text + i, size_t(c.length - i));
      while (j < c.length && mark(column + j) == in) j += utf8_length(c.text + j, size_t(c.length - j));
      const int width = from.text_width(c.text + i, j - i);
      rgb highlight = colours::grey64, ink = c.foreground;
      if (in >= 2) {
        highlight = in == 3 ? current_match_colour : match_colour;
        ink = colours::black;
      }
      if (in) fill(highlight, x, width);
      draw_text(dc, from, c.text + i, j - i, x, y, ink, c.decoration);
      x += width;
      i = j;
    }
    column += c.length;
  }
}

bool kest_textctrl::tick(int elapsed) {
  count_step(elapsed);
  if (!flashes.empty()) store.set_background_colour(flashes.compute(store.base_background()));
  if (drag_speed != 0 && steps_left() % 4 == 1 && owner_) {
    if (steps_left() < 4) start_countdown(4, 15);
    const wxSize size = GetSize();
    owner_->hold();
    if (drag_speed < 0) {
      owner_->line_up(-drag_speed);
      const text_position p = hit_test(store, 0, 0);
      store.selection.cursor_line = p.line;
      store.selection.cursor_column = p.column;
    } else {
      owner_->line_down(drag_speed);
      const text_position p = hit_test(store, 0, 4 * size.y);
      store.selection.cursor_line = p.line;
      store.selection.cursor_column = p.column;
    }
    publish_selection();
  }
  show_step();
  return steps_left() > 0;
}

void kest_textctrl::colour_flash(std::string_view arguments) {
  const int total = flashes.start(arguments);
  if (total <= 0) return;
  store.set_background_colour(flashes.compute(store.base_background()));
  start_countdown(total, 15);
  show_step();
}

void kest_textctrl::clear_selection() {
  store.clear_selection();
  redraw_now();
}

std::string kest_textctrl::selection_text() const {
  std::lock_guard<std::mutex> lock(store.mutex());
  return selected_text(store);
}

bool copy_to_clipboard(const std::string& text) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (wxTheClipboard->Open()) {
      wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.data(), text.size())));
      wxTheClipboard->Close();
      return true;
    }
    wxMilliSleep(10);
  }
  return false;
}

void kest_textctrl::publish_selection() {
  text_selection& s = store.selection;
  const bool anchor_first = s.anchor_line < s.cursor_line ||
                            (s.anchor_line == s.cursor_line && s.anchor_column <= s.cursor_column);
  s.start_line = anchor_first ? s.anchor_line : s.cursor_line;
  s.start_column = anchor_first ? s.anchor_column : s.cursor_column;
  s.end_line = anchor_first ? s.cursor_line : s.anchor_line;
  s.end_column = anchor_first ? s.cursor_column : s.anchor_column;
  copy_to_clipboard(selection_text());
  redraw_soon();
}

bool kest_textctrl::click_link(const text_position& at) {
  if (!url_hotlinking_) return false;
  const std::string text = store.line_text(at.line);
  const link_span link = find_link(text, at.column);
  if (!link.found()) return false;
  if (open_link) open_link(std::string_view(text).substr(size_t(link.start), size_t(link.end - link.start + 1)));
  text_selection& s = store.selection;
  s.anchor_line = s.start_line = s.cursor_line = s.end_line = at.line;
  s.anchor_column = s.start_column = link.start;
  s.cursor_column = s.end_column = link.end;
  s.active = true;
  copy_to_clipboard(selection_text());
  redraw_now();
  link_click = true;
  return true;
}

void kest_textctrl::on_mouse(wxMouseEvent& event) {
  drag_speed = 0;
  const bool left_up = event.LeftUp();
  if (!event.ButtonIsDown(wxMOUSE_BTN_ANY) && event.GetWheelRotation() == 0 && !left_up) return;
  if (link_click) {
    if (left_up) link_click = false;
    return;
  }
  if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
    if (!owner_ || event.GetWheelRotation() == 0) return;
    owner_->hold();
    if (event.GetWheelRotation() > 0) owner_->line_up(3);
    else owner_->line_down(3);
    return;
  }
  if (event.RightIsDown() || event.MiddleIsDown()) {
    if (owner_) owner_->follow();
    return;
  }
  // The live part of a split display shows text, it does not select it.
  if (source_ || (!event.LeftIsDown() && !left_up)) return;

  const wxPoint pos = event.GetPosition();
  const text_position at = hit_test(store, pos.x, pos.y);
  text_selection& s = store.selection;
  if (event.LeftDown() || event.LeftDClick()) {
    if (click_link(at)) return;
    s.active = false;
    s.selecting = true;
    s.anchor_line = s.cursor_line = at.line;
    s.anchor_column = s.cursor_column = at.column;
    redraw_now();
    if (!HasCapture()) CaptureMouse();
  } else if (event.Dragging()) {
    s.cursor_line = at.line;
    s.cursor_column = at.column;
    const int h = std::max(GetSize().y, 1);
    const int lh = store.line_height();
    text_position edge{};
    if (pos.y < 0) {
      drag_speed = lh * pos.y * 2 / h;
      start_countdown(15, 15);
      edge = hit_test(store, 0, 0);
      s.cursor_line = edge.line;
      s.cursor_column = edge.column;
    } else if (pos.y > h) {
      drag_speed = (pos.y - h) * lh * 2 / h;
      start_countdown(15, 15);
      edge = hit_test(store, 0, 2 * h);
      s.cursor_line = edge.line;
      s.cursor_column = edge.column;
    } else if ((s.anchor_line != s.cursor_line || s.anchor_column != s.cursor_column) && owner_) {
      owner_->hold();
    }
  } else if (left_up && s.selecting) {
    s.selecting = false;
    s.cursor_line = at.line;
    s.cursor_column = at.column;
    if (HasCapture()) ReleaseMouse();
  }
  if (s.anchor_line != s.cursor_line || s.anchor_column != s.cursor_column) s.active = true;
  if (s.active) publish_selection();
}

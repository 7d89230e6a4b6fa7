#include "display/kest_textctrl.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <algorithm>

#include "display/kest_ansi_display.h"
#include "display/kest_server_buffer.h"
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

namespace {
// A finished line in a row the panel's edge cuts: cut_row minus the line.
constexpr int64_t cut_row = -3;
}  // namespace

void kest_textctrl::draw(wxDC& dc) {
  const wxSize size = GetSize();
  store.repaint_requested = false;
  // A mirror draws its source's lines in its source's font.
  const text_store& from = source_ ? source_->store : store;
  const wxFont& font = source_ ? source_->font_ : font_;
  const rgb background = store.background_colour();
  const int lh = from.line_height();
  if (lh <= 0) {
    dc.SetBackground(wxBrush(to_wx(background)));
    dc.Clear();
    shown_ = frame_record{};
    return;
  }
  std::lock_guard<std::mutex> lock(from.mutex());
  spans_.clear();
  if (!source_ && search_ && !search_->empty()) {
    // Only the lines in view are searched, each frame.
    const int rows = size.y / lh + 1;
    const int top = store.top_anchored ? std::max(store.view_line, 0) : store.view_line - rows;
    const std::optional<search_hit> current = place_ ? place_->get(store, *search_) : std::nullopt;
    search_->spans(store, top, top + rows, current, spans_);
  }

  // The rows of this frame: the view line (a mirror: the newest line) at
  // the anchored edge, older lines above it, or newer ones below it when
  // the first line is at the top.
  frame_record frame;
  frame.store = &from;
  frame.generation = from.generation();
  frame.size = size;
  frame.line_height = lh;
  frame.background = background;
  frame.font = font;
  frame.painter = painter_serial_;
  frame.top_anchored = !source_ && store.top_anchored;
  const bool top = frame.top_anchored;
  const int direction = top ? 1 : -1;
  const int origin = top ? 0 : size.y - lh - 1;
  int start = store.view_line, first = store.first_shown_line();
  if (source_) start = from.last_line(), first = from.screen_start();
  else if (top) start = std::max(store.view_line, 0), first = 0;
  const int visible = top ? size.y : size.y - 1;
  const int row_count = visible > 0 ? (visible + lh - 1) / lh : 0;
  const int64_t dropped = from.dropped_lines();
  frame.start = start + dropped;
  frame.rows.resize(size_t(row_count));
  for (int k = 0; k < row_count; ++k) {
    const int n = start + direction * k;
    const int y = origin + direction * k * lh;
    int64_t& row = frame.rows[size_t(k)];
    if (n < first || n > from.last_line()) row = blank_row;
    else if (n == from.last_line()) row = changing_row;
    else if (y < 0 || y + lh > size.y) row = cut_row - (n + dropped);
    else row = n + dropped;
  }
  frame.marked = !source_ && (store.selection.active || !spans_.empty());
  if (frame.marked) {
    frame.selection = store.selection;
    frame.spans = spans_;
  }

  // Text that moved on by a screen or more since the last frame spaces the
  // next one; less brings the usual pace back. A frame that shows nothing
  // new (the window shown again, uncovered) leaves the pace as it was.
  const frame_record& last = shown_;
  const bool same_text = !top && row_count > 0 && last.store == frame.store &&
                         last.generation == frame.generation && last.size == size;
  if (same_text && frame.start - last.start >= row_count) frame_replaced();
  else if (!same_text || frame.start != last.start) frame_moved_a_little();

  // Kept rows: the buffer holds the last frame, drawn the same way, and
  // every row of it kept its ink to itself.
  const frame_record& old = shown_;
  bool keep = frame_kept() && old.ink_kept_in_rows && old.store == frame.store &&
              old.generation == frame.generation && old.size == size && old.line_height == lh &&
              old.background == background && old.font == font && old.painter == frame.painter &&
              old.top_anchored == top;
  // Lines that came in move the kept rows by whole lines.
  const int64_t shift = frame.start - old.start;
  const int64_t dy = -shift * lh;
  if (keep && (dy >= size.y || -dy >= size.y)) keep = false;
  if (keep && (frame.marked || old.marked)) {
    // Marks are kept only where nothing moved.
    const text_selection& a = frame.selection;
    const text_selection& b = old.selection;
    keep = shift == 0 && frame.marked == old.marked && old.start == frame.start && a.active == b.active &&
           a.start_line == b.start_line && a.start_column == b.start_column && a.end_line == b.end_line &&
           a.end_column == b.end_column && frame.spans == old.spans;
  }
  std::vector<bool> redraw(size_t(row_count), true);
  if (keep) {
    int kept = 0;
    for (int k = 0; k < row_count; ++k) {
      const int64_t from_row = k + direction * shift;
      const int64_t row = frame.rows[size_t(k)];
      // A row cut by the edge is kept only where it stood.
      if (row == changing_row || (row <= cut_row && shift != 0) || from_row < 0 || from_row >= int64_t(old.rows.size()) ||
          old.rows[size_t(from_row)] != row)
        continue;
      redraw[size_t(k)] = false;
      ++kept;
    }
    keep = kept > 0 && (dy == 0 || copy_within(dc, wxRect(0, 0, size.x, size.y), int(dy)));
  }

  ink_spills_ = false;
  if (keep) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(to_wx(background)));
    wxRect changed;
    const wxRect panel(0, 0, size.x, size.y);
    if (dy != 0) {
      changed = panel;
      // Below the bottom row: what moved there is cleared.
      if (!top) dc.DrawRectangle(0, size.y - 1, size.x, 1);
    }
    for (int k = 0; k < row_count; ++k) {
      if (!redraw[size_t(k)]) continue;
      const wxRect row = wxRect(0, origin + direction * k * lh, size.x, lh).Intersect(panel);
      dc.DrawRectangle(row);
      changed.Union(row);
    }
    dc.SetBackgroundMode(wxTRANSPARENT);
    painter_->begin(dc, font);
    for (int k = 0; k < row_count; ++k)
      if (redraw[size_t(k)] && frame.rows[size_t(k)] != blank_row)
        draw_line(dc, from, start + direction * k, origin + direction * k * lh);
    painter_->end(dc);
    // A run that may have left its row is drawn again with all the others.
    keep = !ink_spills_;
    if (keep) changed_part(changed);
  }
  if (!keep) {
    ink_spills_ = false;
    dc.SetBackground(wxBrush(to_wx(background)));
    dc.Clear();
    dc.SetBackgroundMode(wxTRANSPARENT);
    painter_->begin(dc, font);
    for (int k = 0; k < row_count; ++k)
      if (frame.rows[size_t(k)] != blank_row) draw_line(dc, from, start + direction * k, origin + direction * k * lh);
    painter_->end(dc);
  }
  frame.ink_kept_in_rows = !ink_spills_;
  shown_ = std::move(frame);
}

// Text with characters of several bytes is drawn in runs the toolkit lays
// out itself, except that a wide (two-cell) character is placed alone at
// the position the store gave it, so the columns after it stay where the
// store put them.
void kest_textctrl::draw_text(wxDC& dc, const text_store& from, const char* text, int length, int x, int y, rgb colour,
                              uint8_t decoration) {
  if ((decoration & text_decoration::italic) ||
      !painter_->ink_within(text, length, from.width_table(), from.line_height()))
    ink_spills_ = true;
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

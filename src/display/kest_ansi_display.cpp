/*
 * Ties one display together. Server bytes go to `incoming_` (a text_stream), which hands styled
 * lines to `core`; `core` writes them into `text->store`. `scroll` tracks whether the view follows
 * or is held, and calls back through `set_scroll_bar`, `following_changed` and `repaint`. Any
 * method that writes client text, changes attributes or changes the frozen state first flushes
 * `incoming_`, so a partial server line is drawn before anything that came after it. The scroll
 * bar is redrawn only when its state changes, and at most four times a second while following.
 */
#include "display/kest_ansi_display.h"

#include "display/debug_fill.h"
#include "display/kest_find_bar.h"

#include <algorithm>
#include <vector>

// A negative line count is clamped to 0, which keeps every line. The palette applies only to text
// resolved from now on, and `refresh_display` redraws the panes and the bar.
void kest_ansi_display::set_options(const display_options& options) {
  core.set_palette(options.palette);
  text->store.set_line_limit(std::max(options.scrollback_lines, 0));
  refresh_display();
}

kest_ansi_display::~kest_ansi_display() = default;

kest_ansi_scrollbar::kest_ansi_scrollbar(wxWindow* parent)
    : wxScrollBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL, wxDefaultValidator, "scrollBar") {
  bind_focus_redirect(this);
}

// `core` and `scroll` take `text->store`, so `text` must be built first; the member declaration
// order (text, scroll_bar, live, core, scroll, incoming_) ensures it.
kest_ansi_display::kest_ansi_display(wxWindow* parent, wxWindowID id, const wxFont& font, const wxString& name)
    : kest_embedded_window(parent, id, wxDefaultPosition, wxSize(1, 1), 0, name),
      text(new kest_textctrl(this, font)),
      scroll_bar(new kest_ansi_scrollbar(this)),
      core(text->store),
      scroll(text->store, *this),
      incoming_(core, name.ToStdString()) {
  // The timer shows a bar update that `set_scroll_bar` held back.
  bar_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { show_scroll_bar_state(); });
  bind_focus_redirect(this);
  // A zero rotation is ignored; any other holds the view and then moves three lines.
  auto wheel = [this](wxMouseEvent& event) {
    if (event.GetWheelRotation() == 0) return;
    hold();
    if (event.GetWheelRotation() > 0) line_up(3);
    else line_down(3);
  };
  Bind(wxEVT_MOUSEWHEEL, wheel);
  scroll_bar->Bind(wxEVT_MOUSEWHEEL, wheel);
  // Every kind of scroll bar event is read the same way, as the thumb's position, and
  // `scroll_to_position` then takes the focus off the bar.
  for (const auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    scroll_bar->Bind(type, [this](wxScrollEvent&) { scroll_to_position(scroll_bar->GetThumbPosition()); });
  }
  core.reset_attributes();
}

void kest_ansi_display::repaint() {
  Refresh(false);
  text->Refresh(false);
  if (split()) live->Refresh(false);
}

// If the state asked for is already on screen, a pending update is cancelled. If the timer is
// running, it will show `wanted_bar_` when it fires. Otherwise, while following, an update less
// than 250 ms after the last one waits out the rest: shown 100 ms ago means it waits 150 ms.
void kest_ansi_display::set_scroll_bar(int position, int thumb, int range) {
  wanted_bar_ = {position, thumb, range};
  if (wanted_bar_ == shown_bar_) {
    bar_timer_.Stop();
    return;
  }
  if (bar_timer_.IsRunning()) return;
  // Following streaming text, the thumb sits at the end anyway: a few
  // updates a second show the range growing without a repaint per chunk.
  const auto since = std::chrono::steady_clock::now() - bar_set_;
  const auto interval = std::chrono::milliseconds(following_bar_interval_ms);
  if (scroll.following() && since < interval) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(interval - since).count();
    // At least 1 ms, so the wait always becomes a timer.
    bar_timer_.StartOnce(int(std::max<long long>(wait, 1)));
    return;
  }
  show_scroll_bar_state();
}

void kest_ansi_display::show_scroll_bar_state() {
  bar_timer_.Stop();
  if (wanted_bar_ == shown_bar_) return;
  shown_bar_ = wanted_bar_;
  bar_set_ = std::chrono::steady_clock::now();
  scroll_bar->SetScrollbar(shown_bar_.position, shown_bar_.thumb, shown_bar_.range, shown_bar_.thumb);
}

// While an update is held back, the native bar still shows the old thumb, so the position is
// worked out from `wanted_bar_`. For example, position 95 with range 100 and thumb 10 gives 90.
int kest_ansi_display::scroll_bar_position() const {
  if (!bar_timer_.IsRunning()) return scroll_bar->GetThumbPosition();
  // The native control keeps the thumb inside its range.
  return std::max(0, std::min(wanted_bar_.position, wanted_bar_.range - wanted_bar_.thumb));
}

void kest_ansi_display::following_changed() {
  if (split_enabled_) place_text_panes();
  redraw_now();
  if (on_following_changed) on_following_changed(*this);
}

// Each layout returns the view to following before it places the panes and updates the bar.
void kest_ansi_display::layout(bool) {
  const wxSize client = GetClientSize();
  const wxSize bar = scroll_bar->GetBestSize();
  // Never below the bar's own least height, even while hidden: the toolkit
  // still gives a hidden bar its size, and complains on standard error
  // when that is less than the bar needs.
  scroll_bar->SetSize(std::max(client.x - bar.x, 1), 0, std::max(bar.x, 1), std::max(client.y, std::max(bar.y, 1)));
  const int inset = framed_ ? 2 : 0;
  const int used = scroll_bar_shown_ ? bar.x : 0;
  follow();
  // A display with less room than the bar needs (one not laid out yet, or
  // sized to nothing) shows none.
  scroll_bar->Show(scroll_bar_shown_ && client.y >= bar.y);
  place_text_panes();
  scroll.update_scroll_bar();
  redraw_now();
}

// With a find bar shown, it takes its best height at the bottom and the text gets what is left, at
// least 1 pixel.
void kest_ansi_display::place_text_panes() {
  const wxSize client = GetClientSize();
  const int inset = framed_ ? 2 : 0;
  const int used = scroll_bar_shown_ ? scroll_bar->GetBestSize().x : 0;
  const int x = inset, y = inset, width = std::max(client.x - 2 * inset - used, 1);
  int height = client.y - 2 * inset;
  if (find_bar_ && find_bar_->IsShown()) {
    // Never squeezed below its own size (the toolkit cannot lay out its
    // controls in less): in a narrow window its end is cut off instead.
    const wxSize best = find_bar_->GetBestSize();
    find_bar_->SetSize(x, y + height - best.y, std::max(width, best.x), best.y);
    height = std::max(height - best.y, 1);
  }
  // The live pane takes about a third, at least a few lines, and only when
  // the history keeps as many above it.
  constexpr int least_lines = 3;
  const int lh = std::max(text->store.line_height(), 1);
  // About a third of the height, and never under three lines plus one pixel. With height 300 and
  // line height 16 this gives max(100, 49) = 100, and the split happens because 300 - 100 - 2 =
  // 198 is at least 48.
  const int live_height = std::max(height / 3, least_lines * lh + 1);
  const int divider = 2;
  // The pane only splits while the view is held: when following, the main pane already shows the
  // newest lines.
  const bool split_now = split_enabled_ && !scroll.following() && height - live_height - divider >= least_lines * lh;
  if (split_now) {
    if (!live) {
      live = new kest_textctrl(this, text->font());
      live->SetName("live text");
      // The live pane is made on the first split with the main pane's font, and is kept and hidden
      // afterwards rather than destroyed.
      live->mirror(text);
    }
    split_y_ = y + height - live_height - divider;
    text->place_panel(x, y, width, split_y_ - y);
    live->place_panel(x, split_y_ + divider, width, live_height);
    if (!live->IsShown()) live->Show();
    live->redraw_now();
  } else {
    split_y_ = -1;
    if (live && live->IsShown()) live->Hide();
    text->place_panel(x, y, width, height);
  }
}

bool kest_ansi_display::split() const { return live && live->IsShown(); }

void kest_ansi_display::set_split_scrollback(bool on) {
  if (on == split_enabled_) return;
  split_enabled_ = on;
  place_text_panes();
  scroll.update_scroll_bar();
  redraw_now();
}

kest_find_bar* kest_ansi_display::open_find() {
  if (!find_bar_) find_bar_ = new kest_find_bar(*this);
  find_bar_->open();
  return find_bar_;
}

// The focus is in the bar when the focused window or any of its parents is the bar.
bool kest_ansi_display::find_bar_has_focus() const {
  if (!find_bar_ || !find_bar_->IsShown()) return false;
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == find_bar_) return true;
  return false;
}

void kest_ansi_display::find_bar_shown_changed() {
  place_text_panes();
  scroll.update_scroll_bar();
  redraw_now();
}

// Returning false once the countdown reaches 0 takes the display off the tick list.
bool kest_ansi_display::tick(int elapsed) {
  count_step(elapsed);
  if (show_step()) scroll.update_scroll_bar();
  return steps_left() > 0;
}

// A two-pixel frame: white and grey while following, red while held.
void kest_ansi_display::draw(wxDC& dc) {
  const wxSize size = GetSize();
  const int w = size.x - (scroll_bar_shown_ ? scroll_bar->GetSize().x : 0);
  const int h = size.y;
  const bool following = scroll.following();
  wxColour outer = following ? wxColour(255, 255, 255) : wxColour(255, 0, 0);
  wxColour inner = following ? wxColour(128, 128, 128) : wxColour(192, 0, 0);
  // A flash blinks the whole frame: white on odd counts, black on even.
  if (flashing()) outer = inner = steps_left() % 2 ? *wxWHITE : *wxBLACK;
  // Filled one-pixel rectangles rather than lines: the toolkit antialiases
  // lines, which would smear the frame into the neighbouring pixels.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(outer));
  dc.DrawRectangle(0, 0, w, 1);
  dc.DrawRectangle(0, 0, 1, h);
  dc.DrawRectangle(0, h - 1, w, 1);
  dc.DrawRectangle(w - 1, 0, 1, h);
  dc.SetBrush(wxBrush(inner));
  dc.DrawRectangle(1, 1, w - 2, 1);
  dc.DrawRectangle(1, 1, 1, h - 2);
  dc.DrawRectangle(1, h - 2, w - 2, 1);
  dc.DrawRectangle(w - 2, 1, 1, h - 2);
  // Between the history and the newest lines.
  if (split_y_ >= 0) {
    dc.SetBrush(wxBrush(outer));
    dc.DrawRectangle(0, split_y_, w, 1);
    dc.SetBrush(wxBrush(inner));
    dc.DrawRectangle(0, split_y_ + 1, w, 1);
  }
}

void kest_ansi_display::display_text(std::string_view text) {
  incoming_.flush();
  core.display_text(text);
}

// Both codes are applied in order to the stream's style, so they reach `core` with the next text
// the stream hands over.
void kest_ansi_display::set_attribute_codes(int first, int second) {
  incoming_.set_style(apply_colour_code(apply_colour_code(incoming_.style(), uint32_t(first)), uint32_t(second)));
}

void kest_ansi_display::reset_attributes() {
  incoming_.set_style(reset_style);
  core.reset_attributes();
}

void kest_ansi_display::freeze_display() {
  incoming_.flush();
  core.frozen = true;
}

void kest_ansi_display::refresh_display() {
  incoming_.flush();
  text->redraw_now();
  if (split()) live->redraw_now();
  scroll.update_scroll_bar();
}

void kest_ansi_display::show_received() {
  text->redraw_soon();
  if (split()) live->redraw_soon();
  scroll.update_scroll_bar();
}

// The pending run is committed before the list is cleared so it is not left behind. While frozen,
// the store still shows the frozen text and is left untouched.
void kest_ansi_display::clear_display() {
  incoming_.clear();
  core.commit_run();
  core.clear_render_list();
  if (!core.frozen) text->store.clear_store();
  reset_attributes();
}

// The rebuilt store is shown from its end.
void kest_ansi_display::rebuild_from_render_list() {
  incoming_.flush();
  core.rebuild_store();
  scroll.reset_to_end();
}

// The flush runs even when not frozen. While frozen, text went only to the render list, so the
// store is rebuilt from it.
void kest_ansi_display::thaw_display() {
  incoming_.flush();
  if (!core.frozen) return;
  core.frozen = false;
  rebuild_from_render_list();
  repaint();
}

// The focus then leaves the scroll bar for a focus home, or for the display itself when no home is
// found.
void kest_ansi_display::scroll_to_position(int position) {
  scroll.scroll_to_position(position);
  if (!redirect_focus(this)) SetFocus();
}

void kest_ansi_display::show_scroll_bar(bool shown) {
  if (shown == scroll_bar_shown_) return;
  scroll_bar_shown_ = shown;
  layout(true);
}

// The frame decides the 2-pixel inset that `place_text_panes` leaves on each side.
void kest_ansi_display::set_framed(bool on) {
  framed_ = on;
  layout(true);
}

// Lines already shown are rewrapped by rebuilding the store from the render list.
void kest_ansi_display::set_wrap(bool on) {
  text->store.set_wrap_enabled(on);
  rebuild_from_render_list();
  repaint();
}

// Invalidating before resolving makes the resolve apply even though the style is unchanged, so the
// new font takes effect.
void kest_ansi_display::set_display_font(const wxFont& font) {
  text->set_font(font);
  core.invalidate_attributes();
  core.resolve_attributes();
  scroll.update_scroll_bar();
  repaint();
}

void kest_ansi_display::init_display_colours(const wxFont& font) {
  SetBackgroundColour(*wxBLACK);
  SetForegroundColour(*wxWHITE);
  text->SetBackgroundColour(*wxBLACK);
  text->SetForegroundColour(*wxWHITE);
  text->store.set_colours(colours::white, colours::black);
  text->set_font(font);
}

// Top-anchored text starts at the first line, and `never_hold` keeps the view from being held.
void kest_ansi_display::make_top_anchored() {
  text->store.top_anchored = true;
  scroll.never_hold();
}

kest_main_window::kest_main_window(wxWindow* parent, const wxFont& font)
    : kest_ansi_display(parent, wxID_ANY, font, "main window") {}

void kest_main_window::enable_scroll_bar(bool on) {
  scroll_bar_enabled_ = on;
  show_scroll_bar(on);
}

// The option is applied before the base layout, and the overlays are placed once the text panes
// have their final sizes.
void kest_main_window::layout(bool size_changed) {
  show_scroll_bar(scroll_bar_enabled_);
  kest_ansi_display::layout(size_changed);
  if (place_overlays) place_overlays();
}

void kest_main_window::open_links_with(std::function<void(std::string_view address)> open) {
  text->open_link = std::move(open);
}

void kest_main_window::set_url_hotlinking(bool on) { text->set_url_hotlinking(on); }

void kest_main_window::set_compact_mode(bool on) { text->set_compact_mode(on); }

std::chrono::steady_clock::time_point kest_main_window::next_text_frame_at() const { return text->next_frame_at(); }

// Both log writers commit pending text first and leave the file open.
void kest_main_window::write_log(std::FILE* file, bool plain) {
  if (plain) core.write_text_log(file);
  else core.write_html_log(file);
}

// The report takes the size of a render_run and the committed run count as figures.
void kest_main_window::debug_fill(random_generator& random) {
  render_list_figures figures;
  figures.run_size = sizeof(render_run);
  figures.runs = core.run_count();
  ::debug_fill(text->store, random, figures);
}

void kest_ansi_display::colour_flash(std::string_view arguments) { text->colour_flash(arguments); }

#include "display/kest_embedded_window.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/region.h>
#include <wx/toplevel.h>

#include "display/kest_server_buffer.h"

#include <algorithm>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif


tick_list::~tick_list() {
  for (kest_embedded_window* panel = head_; panel;) {
    kest_embedded_window* next = panel->tick_link_;
    panel->ticking_on_ = nullptr;
    panel->tick_link_ = nullptr;
    panel = next;
  }
}

void tick_list::add(kest_embedded_window* panel) {
  const bool first = head_ == nullptr;
  panel->ticking_on_ = this;
  panel->tick_link_ = head_;
  head_ = panel;
  if (first && wake_) wake_();
}

void tick_list::remove(kest_embedded_window* panel) {
  for (kest_embedded_window** link = &head_; *link; link = &(*link)->tick_link_) {
    if (*link == panel) {
      *link = panel->tick_link_;
      break;
    }
  }
  panel->ticking_on_ = nullptr;
  panel->tick_link_ = nullptr;
}

void tick_list::tick_all(int elapsed_ms) {
  for (kest_embedded_window* panel = head_; panel;) {
    kest_embedded_window* next = panel->tick_link_;
    if (!panel->tick(elapsed_ms)) remove(panel);
    panel = next;
  }
}

kest_embedded_window::kest_embedded_window(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& name)
    : wxWindow(parent, id, pos, size, style, name) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Bound on the timer itself: a timer a panel owns sends its events to the
  // panel, where this handler would take them all.
  frame_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { redraw_now(); });
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    // An expose wholly under child panels (a display's scroll bar, redrawn a
    // few times a second while text streams in) has nothing of ours to show:
    // the frame is neither drawn nor copied for it.
    wxRegion exposed = GetUpdateRegion();
    exposed.Intersect(uncovered_region(0, 0));
    if (exposed.IsEmpty()) return;
    wxPaintDC dc(this);
    present(dc, 0, 0);
  });
  // The owner sizes panels explicitly; the toolkit's own size handling and
  // background erase would only add flicker.
  Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

kest_embedded_window::~kest_embedded_window() {
  // A panel never outlives its place on the list.
  if (ticking_on_) ticking_on_->remove(this);
}

bool kest_embedded_window::on_tick_list() const { return ticking_on_ != nullptr; }

void kest_embedded_window::set_buffer_size(int width, int height, bool& size_changed) {
  const wxSize current = GetSize();
  size_changed = current.x != width || current.y != height;
  if (!size_changed) return;
  back_buffer_.reset();
  if (server_) server_->drop();
  last_store_ = frame_store::none;
}

void kest_embedded_window::draw_into(wxDC& dc, frame_store store, bool kept) {
  const wxSize size = GetSize();
  changed_ = wxRect(0, 0, size.x, size.y);
  frame_kept_ = kept;
  draw(dc);
  frame_kept_ = false;
  last_store_ = store;
}

bool kest_embedded_window::server_frame_kept() const {
  const wxSize size = GetSize();
  return last_store_ == frame_store::server && server_ && server_->holds_frame(size.x, size.y);
}

void kest_embedded_window::resize_panel(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  bool size_changed = false;
  set_buffer_size(width, height, size_changed);
  SetSize(width, height);
  layout(size_changed);
}

void kest_embedded_window::place_panel(int x, int y, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  bool size_changed = false;
  set_buffer_size(width, height, size_changed);
  SetSize(x, y, width, height);
  layout(size_changed);
}

void kest_embedded_window::present(wxDC& target, int x, int y) {
  if (!IsShown()) return;
  const wxSize size = GetSize();
  const wxRegion uncovered = uncovered_region(x, y);
  if (paints_directly() && x == 0 && y == 0) {
    if (uncovered.IsEmpty()) return;
    target.SetDeviceClippingRegion(uncovered);
    draw(target);
    target.DestroyClippingRegion();
    return;
  }
  if (server_) {
    const bool kept = server_frame_kept();
    drawn_in_server_ = server_->present(
        target, size.x, size.y, [this, kept](wxDC& dc) { draw_into(dc, frame_store::server, kept); }, uncovered, x,
        y);
    if (drawn_in_server_) return;
  }
  const bool kept = last_store_ == frame_store::bitmap && back_buffer_ && back_buffer_->GetWidth() == size.x &&
                    back_buffer_->GetHeight() == size.y;
  wxMemoryDC memory(bitmap_buffer());
  draw_into(memory, frame_store::bitmap, kept);
  for (wxRegionIterator part(uncovered); part; ++part) {
    const wxRect r = part.GetRect();
    target.Blit(r.x, r.y, r.width, r.height, &memory, r.x - x, r.y - y, wxCOPY, false);
  }
}

// The panel's area at (x, y) less its child panels (the map floating over
// the text, a display's text and scroll bar): they draw themselves, and
// copying the buffer over them would hide them until their own next paint.
wxRegion kest_embedded_window::uncovered_region(int x, int y) const {
  const wxSize size = GetSize();
  wxRegion uncovered(x, y, size.x, size.y);
  for (const wxWindow* child : GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    wxRect r = child->GetRect();
    r.Offset(x, y);
    uncovered.Subtract(r);
  }
  return uncovered;
}

wxBitmap kest_embedded_window::back_buffer() const {
  if (drawn_in_server_ && server_) {
    if (auto frame = server_->read()) return *frame;
  }
  return bitmap_buffer();
}

wxBitmap& kest_embedded_window::bitmap_buffer() const {
  const wxSize size = GetSize();
  const int width = std::max(size.x, 1);
  const int height = std::max(size.y, 1);
  if (!back_buffer_ || back_buffer_->GetWidth() != width || back_buffer_->GetHeight() != height)
    back_buffer_ = std::make_unique<wxBitmap>(width, height, 32);
  return *back_buffer_;
}

void kest_embedded_window::keep_buffer_in_server(bool wanted) {
  if (last_store_ == frame_store::server) last_store_ = frame_store::none;
  if (wanted && !server_) server_ = std::make_unique<server_buffer>();
  if (!wanted) {
    server_.reset();
    drawn_in_server_ = false;
  }
}

void kest_embedded_window::release_frames() {
  last_store_ = frame_store::none;
  back_buffer_.reset();
  if (server_) server_->drop();
  drawn_in_server_ = false;
}

bool kest_embedded_window::holds_frame() const { return back_buffer_ || (server_ && server_->holds_frame()); }

// Whether the panel's window is on the screen now, so that drawing into it
// outside a paint lands there. A window not yet made, or not yet mapped with
// all its parents (shown a moment ago, moved to another parent, or in a
// window being laid out before it is mapped), has nothing to draw into: a
// drawing context made for it then falls back to another drawable, the
// desktop itself. The window system asks for a paint once it is mapped.
bool kest_embedded_window::on_screen_now() const {
  if (!IsShownOnScreen()) return false;
#ifdef __WXGTK__
  GdkWindow* drawn = GTKGetDrawingWindow();
  if (!drawn) return false;
  using viewable_fn = int (*)(GdkWindow*);
  static const auto viewable = reinterpret_cast<viewable_fn>(dlsym(RTLD_DEFAULT, "gdk_window_is_viewable"));
  if (viewable && !viewable(drawn)) return false;
#endif
  return true;
}

void kest_embedded_window::redraw_now() {
  last_frame_ = std::chrono::steady_clock::now();
  if (frame_timer_.IsRunning()) frame_timer_.Stop();
  // Nothing of a panel in a hidden window is on the screen: it draws when
  // it is shown again (the window system then asks it to paint).
  if (!IsShownOnScreen()) {
    release_frames();
    return;
  }
  if (!on_screen_now()) return;
  if (server_ && IsShown() && !paints_directly()) {
    // Straight onto the window: no client DC to set up for each frame.
    const wxSize size = GetSize();
    const bool kept = server_frame_kept();
    drawn_in_server_ = server_->present(
        *this, size.x, size.y, [this, kept](wxDC& dc) { draw_into(dc, frame_store::server, kept); },
        [this] {
          wxRegion parts = uncovered_region(0, 0);
          parts.Intersect(changed_);
          return parts;
        });
    if (drawn_in_server_) return;
  }
  wxClientDC dc(this);
  present(dc, 0, 0);
}

void kest_embedded_window::redraw_soon() {
  if (frame_timer_.IsRunning()) return;
  const auto since = std::chrono::steady_clock::now() - last_frame_;
  const auto interval = std::chrono::milliseconds(frame_interval_);
  if (since >= interval) {
    redraw_now();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(interval - since).count();
  frame_timer_.StartOnce(int(std::max<long long>(wait, 1)));
}

void kest_embedded_window::start_ticking() {
  if (ticking_on_) return;
  // Without a host among its parents (a panel alone in a bare window) the
  // panel has no ticks to join.
  for (wxWindow* w = GetParent(); w; w = w->GetParent()) {
    if (auto* host = dynamic_cast<tick_host*>(w)) {
      host->ticks().add(this);
      return;
    }
  }
}

void kest_embedded_window::start_countdown(int steps, int step) {
  if (steps_left_ == 0) {
    drawn_step_ = 0;
    elapsed_ms_ = 0;
    steps_left_ = steps;
    step_ms_ = step;
    start_ticking();
  } else if (steps_left_ < steps) {
    drawn_step_ = 0;
    steps_left_ = steps;
    elapsed_ms_ = 0;
    step_ms_ = step;
  }
}

void kest_embedded_window::flash() {
  drawn_step_ = 0;
  steps_left_ = 16;
  elapsed_ms_ = 0;
  step_ms_ = 200;
  start_ticking();
  drawn_step_ = steps_left_;
  redraw_now();
}

void kest_embedded_window::count_step(int elapsed) {
  elapsed_ms_ += elapsed;
  if (elapsed_ms_ >= step_ms_) {
    elapsed_ms_ = elapsed >= step_ms_ ? 0 : elapsed_ms_ - step_ms_;
    --steps_left_;
  }
}

bool kest_embedded_window::show_step() {
  if (steps_left_ == drawn_step_) return false;
  drawn_step_ = steps_left_;
  redraw_now();
  return true;
}

bool kest_embedded_window::countdown_tick(int elapsed) {
  count_step(elapsed);
  show_step();
  return steps_left_ > 0;
}

bool redirect_focus(wxWindow* window) {
  if (!window) return false;
  wxWindow* parent = window->GetParent();
  // Bit 0x0008 is the vertical style of scroll bars and the float-on-parent
  // style of popup frames: there the focus stays where the toolkit put it.
  constexpr long keep_focus_style = 0x0008;
  for (wxWindow* w = window; w; w = w->GetParent()) {
    if (auto* home = dynamic_cast<focus_home*>(w)) {
      home->focus_input();
      return true;
    }
    if (w->GetWindowStyleFlag() & keep_focus_style) return false;
  }
  if (parent) {
    parent->SetFocus();
    return true;
  }
  return false;
}

void bind_focus_redirect(wxWindow* window) {
  window->Bind(wxEVT_SET_FOCUS, [window](wxFocusEvent& event) {
    if (!redirect_focus(window)) event.Skip();
  });
}

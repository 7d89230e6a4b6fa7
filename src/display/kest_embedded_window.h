// The base of every drawn panel: a child window that paints itself from a
// private back buffer, is sized only by its owner, and animates through the
// tick list of the window that hosts it (the main frame, whose 20 ms timer
// runs fast only while some panel is on that list or something else needs
// it).
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <memory>

class server_buffer;
class kest_embedded_window;

// The panels with an animation or countdown running. The window that drives
// the ticks owns it; a panel joins the list of the nearest window among its
// parents that is a tick_host.
class tick_list {
 public:
  tick_list() = default;
  tick_list(const tick_list&) = delete;
  tick_list& operator=(const tick_list&) = delete;
  // Panels still on the list are let go: the owner goes before its child
  // windows do.
  ~tick_list();

  // Advances every ticking panel by `elapsed_ms`, newest first.
  void tick_all(int elapsed_ms);
  // Whether any panel is on the list (an animation or countdown runs).
  bool ticking() const { return head_ != nullptr; }
  // Called when a panel joins an empty list: the owner of the timer
  // switches to fast ticks.
  void set_wake(std::function<void()> wake) { wake_ = std::move(wake); }

 private:
  friend class kest_embedded_window;
  void add(kest_embedded_window* panel);
  void remove(kest_embedded_window* panel);
  kest_embedded_window* head_ = nullptr;
  std::function<void()> wake_;
};

// A window whose panels (its children, their children, the windows that
// float on it) tick on its list.
class tick_host {
 public:
  virtual tick_list& ticks() = 0;

 protected:
  ~tick_host() = default;
};

class kest_embedded_window : public wxWindow {
 public:
  kest_embedded_window(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name);
  ~kest_embedded_window() override;

  // Re-lay out the content after a size change (or when forced) and usually redraw.
  virtual void layout(bool size_changed) = 0;
  // One animation step; false takes the panel off the tick list.
  virtual bool tick(int elapsed_ms) { return false; }
  virtual void resize_panel(int width, int height);
  virtual void place_panel(int x, int y, int width, int height);
  virtual void relayout() { layout(true); }
  // Draw the complete content: every paint copies the whole buffer. While
  // frame_kept() the buffer still holds the panel's last frame, and a panel
  // may then draw only what changed and say so with changed_part().
  virtual void draw(wxDC& dc) = 0;

  void present(wxDC& target, int x, int y);
  // Shows a state change at once, without waiting for a paint event.
  void redraw_now();
  // Shows a state change within one frame interval: at once when the last
  // frame is that old, else when the interval is up. Changes that stream
  // in (received text, a scroll, a selection drag) so draw at most one
  // frame per display refresh.
  void redraw_soon();
  static constexpr int frame_interval_ms = 33;
  // After a frame that kept nothing of the one before (text streaming in
  // faster than a screen a frame, which no one reads line by line), the
  // stream's next frame waits this long: a flood still shows moving, for a
  // fraction of the drawing.
  static constexpr int replaced_frame_interval_ms = 125;
  // The interval before the next frame redraw_soon draws.
  int frame_interval() const { return frame_interval_; }
  // When the next frame may be drawn at once.
  std::chrono::steady_clock::time_point next_frame_at() const {
    return last_frame_ + std::chrono::milliseconds(frame_interval_);
  }
  // A frame is waiting for its interval.
  bool frame_waiting() const { return frame_timer_.IsRunning(); }
  void start_ticking();
  // Counts `steps` steps of `step_ms` each; a countdown already running is
  // only ever lengthened.
  void start_countdown(int steps, int step_ms);
  // The steps the running countdown or flash has left; 0 when none runs.
  int steps_left() const { return steps_left_; }
  // Blinks the panel's outline: sixteen 200 ms phases, cutting short any
  // countdown that was running.
  void flash();
  // While flashing: the outline is white on odd phases, black on even ones.
  bool flashing() const { return steps_left_ > 0; }
  bool on_tick_list() const;

  // The last frame drawn (read back from the display server when it is
  // kept there).
  wxBitmap back_buffer() const;
  // A panel that draws a new frame many times a second keeps its buffer in
  // the display server where it can: a frame then sends drawing commands,
  // not its pixels.
  void keep_buffer_in_server(bool wanted);
  // The last frame went to a buffer in the display server.
  bool drawn_in_server() const { return drawn_in_server_; }
  // A panel that is not shown keeps no frame (for a panel as large as the
  // screen that is megabytes, in the display server when kept there); the
  // next frame drawn once it is shown makes a new one.
  void release_frames();
  bool holds_frame() const;

 protected:
  // The standard tick: counts one step at most per call, redraws when the
  // step changed, and wants more ticks while steps are left.
  bool countdown_tick(int elapsed);
  // Steps 1 and 2 of the countdown alone, for panels that redraw themselves.
  void count_step(int elapsed);
  // Redraws when the countdown stepped since the last frame that showed
  // it; true when it did.
  bool show_step();
  // A panel whose own drawing is a few strokes beside its child windows
  // draws straight onto the screen, clipped to what the children leave,
  // instead of copying a back buffer the children mostly cover.
  virtual bool paints_directly() const { return false; }
  // During draw(): the buffer drawn into holds the last frame this panel
  // drew, untouched since.
  bool frame_kept() const { return frame_kept_; }
  // During draw(): the part of the frame this draw changed (all of it
  // unless said otherwise); a frame drawn outside a paint copies only that
  // part to the screen.
  void changed_part(const wxRect& part) { changed_ = part; }
  // During draw(): the frame showed nothing of the last one because the
  // text moved on by a screen or more.
  void frame_replaced() { frame_interval_ = replaced_frame_interval_ms; }
  void frame_moved_a_little() { frame_interval_ = frame_interval_ms; }

 private:
  friend class tick_list;
  // The list the panel ticks on while it is on one, and the next panel there.
  tick_list* ticking_on_ = nullptr;
  kest_embedded_window* tick_link_ = nullptr;
  // The countdown: steps left, the step last drawn, and the time counted
  // into the current step of step_ms_.
  int steps_left_ = 0;
  int drawn_step_ = 0;
  int elapsed_ms_ = 0;
  int step_ms_ = 200;
  std::chrono::steady_clock::time_point last_frame_{};
  wxTimer frame_timer_;
  void set_buffer_size(int width, int height, bool& size_changed);
  // Which buffer holds the last frame draw() made.
  enum class frame_store { none, bitmap, server };
  frame_store last_store_ = frame_store::none;
  bool frame_kept_ = false;
  wxRect changed_;
  int frame_interval_ = frame_interval_ms;
  void draw_into(wxDC& dc, frame_store store, bool kept);
  bool server_frame_kept() const;
  bool on_screen_now() const;
  wxRegion uncovered_region(int x, int y) const;
  // Made at the panel's size when first drawn into.
  wxBitmap& bitmap_buffer() const;
  mutable std::unique_ptr<wxBitmap> back_buffer_;
  std::unique_ptr<server_buffer> server_;  // while the panel wants its buffer in the server
  bool drawn_in_server_ = false;
};

// Sends the keyboard focus from a clicked display panel to the input line.
// Returns false when the focus should stay where the toolkit put it (scroll
// bars, windows floating on their parent).
bool redirect_focus(wxWindow* window);

// A top-level window whose keyboard focus belongs to one control (the main
// frame's input line): focus that lands on its panels goes there.
class focus_home {
 public:
  virtual void focus_input() = 0;

 protected:
  ~focus_home() = default;
};

// The SET_FOCUS handler the display panels share.
void bind_focus_redirect(wxWindow* window);

// A layout helper for a group of child windows of the main frame: not a
// window itself, it owns a rectangle and places its windows inside.
class kest_transparent_window {
 public:
  explicit kest_transparent_window(wxWindow* frame) : frame(frame) {}
  virtual ~kest_transparent_window() = default;
  virtual void show_group(bool shown) = 0;
  virtual void layout_group() = 0;
  virtual void refresh_group() = 0;

  void place_group(int x_, int y_, int width_, int height_) {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
    layout_group();
  }
  void set_group_visible(bool shown_) {
    shown = shown_;
    show_group(shown);
  }

 protected:
  // Where the group stands, set by place_group and set_group_visible.
  int x = 0;
  int y = 0;
  int width = 10;
  int height = 10;
  bool shown = true;
  wxWindow* frame;
};

// Where a scrollback display's view stands: following the newest line, or
// held by the player somewhere in the history. Works on the view fields of
// the display's text store; the panel supplies the repaint and scroll bar.
#pragma once

#include <cstdint>

class text_store;

class scroll_events {
 public:
  virtual ~scroll_events() = default;
  virtual void repaint() = 0;  // the display and its text panel
  virtual void set_scroll_bar(int position, int thumb, int range) = 0;
  virtual void following_changed() {}  // the status bar shows the lock
};

class scroll_model {
 public:
  scroll_model(text_store& store, scroll_events& events) : store_(store), events_(events) {}

  // Following the newest line, or held by the player.
  bool following() const { return following_; }
  // Where the thumb stands, in the scroll bar's units.
  int scroll_position() const { return scroll_position_; }
  // For popup displays: the view is never held.
  void never_hold() { lockable_ = false; }

  void follow();
  void hold();
  void reset_to_end();
  void scroll_by(int delta);
  void line_up(int n);
  void line_down(int n);
  void page_up();
  void page_down();
  // Holds the view (where it may be held) and scrolls it so that line n is
  // in view, in the middle when it has to move; at the newest lines the
  // view stays held at the end rather than following again.
  void reveal_line(int n);
  // A scroll bar event with the thumb at `position`.
  void scroll_to_position(int position);
  // Back to where the scroll bar stood (after a diverted display is rebuilt).
  void restore_position(int position);

  void set_view_line(int n);
  int view_from_scroll_position(int position);
  void update_scroll_bar();
  int end_position() const;
  int half_page() const;

 private:
  bool following_ = true;
  bool lockable_ = true;
  int scroll_position_ = 0;
  // Moves the held place up by the lines the store dropped since.
  void catch_up();
  text_store& store_;
  int64_t seen_dropped_ = 0;
  scroll_events& events_;
};

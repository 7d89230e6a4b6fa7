/*
 * Keeps the scroll bar position and the store's view line in step, for stores anchored at the top
 * (view_line is the first line shown) or at the bottom (view_line is the last line shown). Each
 * scroll moves scroll_position_, clamps it, sets the view line and pushes the thumb back through
 * the events. Reaching the end switches back to following. catch_up shifts the held position by
 * the lines the store dropped before it is used.
 */
#include "display/scroll_model.h"

#include <algorithm>

#include "display/text_store.h"

// Half the visible lines, rounded down: 25 visible gives 12.
int scroll_model::half_page() const { return store_.visible_lines() * 50 / 100; }

int scroll_model::end_position() const {
  return store_.top_anchored ? store_.last_line() + 1 - store_.visible_lines() : store_.last_line();
}

void scroll_model::set_view_line(int n) {
  const int upper = store_.top_anchored ? store_.last_line() : store_.last_line() + store_.visible_lines();
  store_.view_line = std::max(0, std::min(n, upper));
  events_.repaint();
}

int scroll_model::view_from_scroll_position(int position) {
  set_view_line(store_.top_anchored ? position : position + store_.visible_lines());
  return store_.view_line;
}

void scroll_model::catch_up() {
  const int64_t dropped = store_.dropped_lines();
  if (dropped == seen_dropped_) return;
  // Moves back by the lines dropped since the last look, but never below 0: position 30 with 10
  // more dropped becomes 20.
  scroll_position_ = int(std::max<int64_t>(scroll_position_ - (dropped - seen_dropped_), 0));
  seen_dropped_ = dropped;
}

void scroll_model::update_scroll_bar() {
  catch_up();
  const int visible = store_.visible_lines();
  if (store_.top_anchored) {
    events_.set_scroll_bar(store_.view_line, visible, store_.last_line() + visible + 1);
  } else {
    events_.set_scroll_bar(store_.view_line - visible, visible, store_.last_line());
  }
}

void scroll_model::follow() {
  if (following_) return;
  following_ = true;
  store_.held = false;
  reset_to_end();
  events_.repaint();
  events_.following_changed();
}

void scroll_model::hold() {
  if (!following_) return;
  // A popup display never holds, so only the repaint and the status notice happen.
  if (lockable_) {
    following_ = false;
    store_.held = true;
    reset_to_end();
  }
  events_.repaint();
  events_.following_changed();
}

void scroll_model::reset_to_end() {
  scroll_position_ = end_position();
  set_view_line(scroll_position_);
  update_scroll_bar();
}

void scroll_model::scroll_by(int delta) {
  catch_up();
  scroll_position_ += delta;
  const int lowest = store_.top_anchored ? 0 : store_.visible_lines() - 1;
  scroll_position_ = std::max(scroll_position_, lowest);
  const int end = end_position();
  // Reaching or passing the end pins the position there and follows the newest line again.
  if (scroll_position_ >= end) {
    scroll_position_ = end;
    follow();
  }
  set_view_line(scroll_position_);
  update_scroll_bar();
}

void scroll_model::line_up(int n) { scroll_by(-std::max(1, std::min(n, half_page()))); }
void scroll_model::line_down(int n) { scroll_by(std::max(1, std::min(n, half_page()))); }
void scroll_model::page_up() { scroll_by(-std::max(1, half_page())); }
void scroll_model::page_down() { scroll_by(std::max(1, half_page())); }

void scroll_model::reveal_line(int n) {
  hold();
  catch_up();
  const int visible = store_.visible_lines();
  const int view = store_.view_line;
  const bool top = store_.top_anchored;
  const bool in_view = top ? n >= view && n < view + visible : n <= view && n > view - visible;
  if (in_view) return;
  // The view is centred on n and clamped to the end, but it stays held: reveal_line never calls
  // follow.
  const int end = std::max(end_position(), top ? 0 : visible - 1);
  const int lowest = top ? 0 : visible - 1;
  const int target = top ? n - visible / 2 : n + visible / 2;
  scroll_position_ = std::clamp(target, lowest, end);
  set_view_line(scroll_position_);
  update_scroll_bar();
}

void scroll_model::scroll_to_position(int position) {
  const int visible = store_.visible_lines();
  const int limit = store_.top_anchored ? store_.last_line() + visible : store_.last_line();
  // When everything fits in a page there is nothing to scroll, so the position is taken as given
  // and the view follows.
  if (limit <= visible) {
    scroll_position_ = position;
    follow();
    return;
  }
  scroll_position_ = view_from_scroll_position(position);
  // At or past the limit the view follows. Otherwise a following view becomes held, unless it
  // cannot be held.
  if (scroll_position_ >= limit) {
    follow();
  } else if (following_) {
    if (lockable_) {
      following_ = false;
      store_.held = true;
    }
    events_.repaint();
    events_.following_changed();
  }
}

void scroll_model::restore_position(int position) {
  events_.repaint();
  scroll_position_ = view_from_scroll_position(position);
  update_scroll_bar();
}

/*
 * Sends each run of server text through the shared pipeline to the channel window, the main
 * window, or the popup that current_ points to. It also records whether the main window took text,
 * so end_block can report it. Popup diversions move current_ to a popup found by name and later
 * back to main. Channel diversions only set a flag, which route_text checks before it looks at
 * current_.
 */
#include "net/output_router.h"

#include <utility>

void output_router::route_text(const char* run, int length) {
  // Channel diversion wins over a popup target. With a channel window, the text goes there, and
  // also to main unless the window takes channel text alone; the |= keeps a true from earlier
  // runs.
  if (channel_diversion_ && channels_) {
    channels_->channel_text(run, length, &pipeline_);
    if (!channels_->takes_channel_text_alone()) main_text_ |= main_.parse_stream(run, length, &pipeline_);
    return;
  }
  // Without a channel window, channel text is shown in the main window.
  text_target& target = channel_diversion_ ? main_ : *current_;
  // The flag is set only when main itself takes the text; text parsed into a popup never sets it.
  if (target.parse_stream(run, length, &pipeline_) && &target == &main_) main_text_ = true;
}

bool output_router::end_block() {
  pipeline_.end_block();
  // Returns the flag and clears it, so each report covers only text since the previous end_block.
  return std::exchange(main_text_, false);
}

void output_router::no_such_popup() {
  current_ = &main_;
  main_.reset_attributes();
  main_.display_text("\n");
  main_.display_text("Sorry, no popup window by that name has been defined.\n");
  main_.display_text("\n");
  main_.refresh_display();
}

void output_router::divert_to(std::string_view name) {
  text_target* popup = find_popup_ ? find_popup_(name) : nullptr;
  // An unknown name leaves current_ on main, so the diverted text lands in the main window below
  // the apology.
  if (!popup) return no_such_popup();
  current_ = popup;
  popup->freeze_display();
  popup->clear_display();
}

void output_router::end_divert() {
  text_target& target = *current_;
  target.refresh_display();
  // The position is read while the popup is still frozen and is put back after the thaw.
  const int position = target.scroll_bar_position();
  target.thaw_display();
  target.restore_position(position);
  current_ = &main_;
}

void output_router::append_to(std::string_view name) {
  text_target* popup = find_popup_ ? find_popup_(name) : nullptr;
  if (!popup) return no_such_popup();
  current_ = popup;
}

void output_router::end_append() {
  current_->refresh_display();
  current_->reset_to_end();
  current_ = &main_;
}

void output_router::channel_divert(std::string_view name) {
  if (channels_) channels_->divert_channel(name);
  channel_diversion_ = true;
}

void output_router::end_channel_divert() {
  if (channels_) channels_->end_diversion();
  channel_diversion_ = false;
}

void output_router::forget(text_target& display) {
  // Main is never replaced, and forgetting a display that is not the target changes nothing.
  if (current_ == &display && &display != &main_) current_ = &main_;
}

void output_router::end_diversions() {
  if (channel_diversion_) end_channel_divert();
  if (current_ != &main_) {
    // A frozen popup would never show its text again.
    current_->thaw_display();
    current_ = &main_;
  }
}

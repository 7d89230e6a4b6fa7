// Where each run of server text goes: the main window, a popup window the
// server diverts or appends to, or a chat channel; and where the client's own
// messages go (always the main window).
#pragma once

#include <functional>
#include <string_view>

#include "common/text_target.h"
#include "text/text_pipeline.h"

// The tabbed channel window as the router uses it.
class channel_sink {
 public:
  // Gets or makes the channel of that name and sends what follows there.
  virtual void divert_channel(std::string_view name) = 0;
  virtual void end_diversion() = 0;
  virtual void channel_text(const char* run, int length, text_pipeline* pipeline) = 0;
  // True when channel text is shown in the channel window only (the window
  // is enabled and duplication into the main window is off).
  virtual bool takes_channel_text_alone() const = 0;

 protected:
  ~channel_sink() = default;
};

class output_router {
 public:
  using popup_finder = std::function<text_target*(std::string_view name)>;

  output_router(text_target& main, popup_finder find_popup) : main_(main), current_(&main), find_popup_(std::move(find_popup)) {}

  // The channel window, once it exists; null: channel text stays in the main
  // window.
  void set_channels(channel_sink* channels) { channels_ = channels; }

  // Server text, through the text pipeline to the display it is for.
  void route_text(const char* run, int length);
  // The end of a block of server bytes: partial lines (a prompt) are drawn.
  // Returns whether the main window took text since the last end.
  bool end_block();
  // Where line observers are added.
  text_pipeline& pipeline() { return pipeline_; }
  // "divert": the popup's content is replaced by what follows.
  void divert_to(std::string_view name);
  // "undivert": the popup shows what came, where its scroll bar stood.
  void end_divert();
  // "append": what follows goes below the popup's content.
  void append_to(std::string_view name);
  // "unappend": the popup is left at its end.
  void end_append();
  void channel_divert(std::string_view name);
  void end_channel_divert();

  // The connection ended: a diversion the server left open must not carry
  // the next session's text (its login prompt first) into a channel or a
  // popup. Every diversion ends and text goes to the main window again.
  void end_diversions();

  // A display about to be destroyed: if it is the target, the main window
  // takes over, so the target never refers to a destroyed display.
  void forget(text_target& display);

  text_target& current() const { return *current_; }
  bool channel_diversion() const { return channel_diversion_; }

 private:
  void no_such_popup();

  text_pipeline pipeline_;
  text_target& main_;
  text_target* current_;
  bool main_text_ = false;
  popup_finder find_popup_;
  channel_sink* channels_ = nullptr;
  bool channel_diversion_ = false;
};

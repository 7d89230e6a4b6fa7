// A display that server text can be routed to: the main window, a popup
// window's display, a channel tab. The router and the frame see displays
// only through this.
#pragma once

#include <string_view>

class text_pipeline;

class text_target {
 public:
  // Server text, escape sequences interpreted: the display's text stream
  // parses it into lines, which pass the pipeline's observers (none without
  // a pipeline) before the display draws them. Returns whether text arrived.
  virtual bool parse_stream(const char* bytes, int length, text_pipeline* pipeline) = 0;
  // Client text in the current attributes, nothing interpreted.
  virtual void display_text(std::string_view text) = 0;
  virtual void reset_attributes() = 0;
  // Frozen, the display records text but its view does not change until
  // thawed, which rebuilds the view from everything recorded.
  virtual void freeze_display() = 0;
  virtual void thaw_display() = 0;
  virtual void clear_display() = 0;
  virtual void refresh_display() = 0;
  virtual int scroll_bar_position() const = 0;
  virtual void restore_position(int position) = 0;
  virtual void reset_to_end() = 0;
  // The "colorflash" event's background flash.
  virtual void colour_flash(std::string_view arguments) = 0;

 protected:
  ~text_target() = default;
};

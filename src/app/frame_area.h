// One part of the main frame (the session, the map, the status panels, the
// text windows, sound and web) with its own state and panels. The frame
// builds each area, gives it the few things it needs, and tells every area
// in one loop what happened to the session or the look of the client.
#pragma once

#include <string_view>

struct frame_layout;
class tag_registry;

class frame_area {
 public:
  virtual ~frame_area() = default;
  // The server tags this area handles; once, after every area exists.
  virtual void register_tags(tag_registry&) {}
  // A connection attempt starts.
  virtual void connecting() {}
  // A character logged in (its profile is already in force).
  virtual void logged_in() {}
  // The connection ended, whichever side ended it.
  virtual void disconnected() {}
  // The shared text font changed face or size: panels measure again.
  virtual void font_changed() {}
  // Another button or background colour theme.
  virtual void theme_changed() {}
  // The frame's tick; `ticks` counts the fast ticks this one stands for.
  virtual void tick(int /*ticks*/) {}
  // The periodic save and the save on exit.
  virtual void save() {}
  // The frame's layout placed the panels; the area moves its own.
  virtual void place(const frame_layout&) {}
};

// Client messages, always in the main window and never in a diverted
// target.
class notice_printer {
 public:
  // Starts a client message block: the text follows again, plain colours,
  // a line of its own.
  virtual void begin_notice() = 0;
  virtual void print_main(std::string_view text) = 0;
  virtual void set_main_colours(int first, int second) = 0;
  // Draws what was printed.
  virtual void show_main() = 0;

 protected:
  ~notice_printer() = default;
};

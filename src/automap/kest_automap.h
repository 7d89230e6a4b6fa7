// The automap on screen: the framed panel with its title strip, the view of
// the map image with the player's marker and the compass, and the small
// window that holds the panel when it is not docked.
#pragma once

#include <wx/bitmap.h>

#include <functional>

#include "display/kest_frame.h"
#include "automap/pixel_bitmap.h"
#include "automap/map_model.h"
#include "common/panel_host.h"
#include "display/kest_embedded_window.h"

class kest_automap_display;

class kest_automap_renderer : public kest_embedded_window {
 public:
  kest_automap_renderer(kest_automap_display* owner, const wxString& name);
  void layout(bool) override { redraw_now(); }
  void draw(wxDC& dc) override;

  // The compass shows while the pointer is over the view, the arrow under
  // it lit (0 for none).
  bool compass_shown() const { return compass_shown_; }
  int hovered() const { return hovered_; }

 private:
  bool compass_shown_ = false;
  int hovered_ = 0;
  void on_mouse(wxMouseEvent& event);
  kest_automap_display* owner_;
};

class kest_automap_display : public kest_embedded_window {
 public:
  // Compass clicks walk through `commands`; the compass and the map's
  // colours wait for `session` to log in. The compass letters are written
  // in `font`, which the owner keeps and changes. `seed` starts the
  // jitter of the scrolling speed.
  kest_automap_display(wxWindow* parent, int stored_cell_size, const wxString& name, command_sink& commands,
                       const session_view& session, const wxFont& font,
                       uint32_t seed = random_generator::default_seed);
  void layout(bool size_changed) override;
  bool tick(int elapsed_ms) override;
  void draw(wxDC& dc) override;

  // The panel's own size for the current cell size.
  wxSize own_size() const { return {model.display_width(), model.display_height()}; }
  // After a size operation: new image, new panel size.
  void apply_cell_size();
  // Paints the map image from the grid at the current cell size.
  void repaint_image();

  // What the server's map tags ask for, each drawn as the tag needs.
  // "dirs": the room's exits, lit on the compass; returns the exit mask.
  int apply_exits(std::string_view payload);
  void receive_map(std::string_view payload) { model.receive_map(payload); }
  // "walkfail": the jolt of walking into a wall; true when it was taken.
  bool bump_wall(std::optional<std::string_view> payload);
  void show_area_name(std::string_view name);
  void show_combat(bool on);
  void clear_map();
  // Another cell size from the settings: new image, new panel size.
  void resize_cells(int cell_size);
  // At login: the image at the current cell size, the compass drawn again.
  void redraw_all();

  map_model model;
  pixel_bitmap image;
  wxBitmap screen_image;  // the image as the toolkit draws it
  kest_automap_renderer* renderer = nullptr;
  command_sink& commands;
  const session_view& session;

  // The font the compass letters are written in.
  const wxFont& label_font() const { return font_; }

 private:
  const wxFont& font_;
};

class kest_automap_frame : public kest_frame {
 public:
  // `closed` runs when the player closes the window: that switches the map
  // off, and the window itself stays for the next time.
  kest_automap_frame(wxWindow* parent, const wxString& title, std::function<void()> closed);
};

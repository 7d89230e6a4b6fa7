// The point bars under the main text window, and the base they share with
// the status bar: a panel with a white frame that can flash.
#pragma once

#include <wx/font.h>

#include <functional>

#include "display/kest_embedded_window.h"
#include "panels/status_display_model.h"

// Frame edges: 1 top, 2 right, 4 bottom, 8 left.
inline constexpr int all_edges = 15;

class kest_status_display_base : public kest_embedded_window {
 public:
  kest_status_display_base(wxWindow* parent, wxWindowID id, const wxString& name);
  bool tick(int elapsed) override { return countdown_tick(elapsed); }

  // Which frame edges are drawn (the bits above); from the next frame on.
  void set_edges(int mask) { edge_mask_ = mask; }

 protected:
  // The frame, white with a grey inner left column, or the flash colour.
  void draw_edges(wxDC& dc, int w, int h);

 private:
  int edge_mask_ = 0;
};

class kest_status_display : public kest_status_display_base {
 public:
  // `font` is the application's text font (it outlives the panel);
  // `settings` reads the player's three switches when a tag needs them.
  kest_status_display(wxWindow* parent, wxWindowID id, const wxFont& font, std::function<status_parts()> settings);

  // Tags.
  void set_hp(std::string_view payload);
  void set_xpp(std::string_view payload);
  void set_enemy(std::string_view payload);
  // The parts to draw, copied from the settings by the frame.
  void set_shown(const status_parts& shown);
  virtual void reset_status();

  void layout(bool size_changed) override;
  void draw(wxDC& dc) override;

  const status_display_model& model() const { return model_; }
  const status_geometry& geometry() const { return geometry_; }

 private:
  void on_mouse(wxMouseEvent& event);
  void gauge(wxDC& dc, int x, int y, int fill, const wxColour& fill_colour, const wxColour& edge);

  const wxFont& font_;
  std::function<status_parts()> settings_;
  status_display_model model_;
  status_geometry geometry_;
};

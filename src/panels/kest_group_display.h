// The group list: a row per member with the name and small bars, sized to
// fit its rows.
#pragma once

#include <wx/font.h>

#include <functional>
#include <vector>

#include "display/kest_embedded_window.h"
#include "panels/group_model.h"

struct group_display_hooks {
  // The setting group_status_display: 0 off, 1 stacked bars, 2 side by side.
  std::function<int()> setting;
  // The panel sits at the bottom of the side column ("Left Bottom") and
  // grows upwards.
  std::function<bool()> keeps_bottom;
};

class kest_group_display : public kest_embedded_window {
 public:
  kest_group_display(wxWindow* parent, wxWindowID id, const wxFont& font, group_display_hooks hooks);

  void set_group(std::string_view payload);
  virtual void clear_group();
  // After a font change.
  void measure_rows();
  // True when the height changed.
  bool fit_height();

  void layout(bool) override { redraw_now(); }
  void draw(wxDC& dc) override;

  // Where the frame puts the panel: a column of its own or embedded over
  // the main window; rows are laid out for it from the next frame on.
  void set_place(group_place place) { mode_ = place; }
  group_place place() const { return mode_; }
  const std::vector<member_status>& members() const { return members_; }
  const group_rows& rows() const { return rows_; }

 private:
  group_place mode_ = group_place::none;
  void on_mouse(wxMouseEvent& event);
  void bar(wxDC& dc, const group_bar& b, int value, int maximum, const wxColour& fill, const wxColour& edge,
           bool horizontal);

  const wxFont& font_;
  group_display_hooks hooks_;
  group_rows rows_;
  std::vector<member_status> members_;
};

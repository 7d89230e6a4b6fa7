/*
 * Paints the point-bar panel and the frame it shares with the status bar. kest_status_display_base
 * draws a bit-mask frame that can flash with its countdown. kest_status_display passes each tag
 * payload to status_display_model and redraws only when the model reports a change. layout asks
 * layout_status_display for positions, measuring text in the panel's font, and draw turns the
 * model and that geometry into labels, gauges and the stacked experience bar. Mouse motion looks
 * the pointer up in the same geometry to choose a tooltip.
 */
#include "panels/kest_status_display.h"

#include "display/kest_latin1.h"

#include <wx/dcmemory.h>

#include "buttons/kest_panel_paint.h"
#include "config/themes.h"
#include "panels/panel_readouts.h"

kest_status_display_base::kest_status_display_base(wxWindow* parent, wxWindowID id, const wxString& name)
    : kest_embedded_window(parent, id, wxDefaultPosition, wxSize(20, 20), 0, name) {
  SetMinSize(wxSize(20, 20));
  bind_focus_redirect(this);
}

void kest_status_display_base::draw_edges(wxDC& dc, int w, int h) {
  // A zero mask returns before the flash is checked, so a frameless panel never flashes.
  if (edge_mask_ == 0) return;
  const bool flash = flashing();
  // The flash colour alternates with each countdown step: white while an odd number of steps is
  // left, black while an even number is.
  const wxColour flash_colour = steps_left() % 2 ? *wxWHITE : *wxBLACK;
  const wxColour white = flash ? flash_colour : *wxWHITE;
  const wxColour grey = flash ? flash_colour : wxColour(128, 128, 128);
  // While flashing, the top edge is drawn even when bit 1 is off; the other edges still follow
  // their bits.
  if ((edge_mask_ & 1) || flash) hline(dc, 0, w, 0, white);
  if (edge_mask_ & 4) hline(dc, 0, w, h - 1, white);
  if (edge_mask_ & 2) {
    vline(dc, w - 1, 0, h, white);
    vline(dc, w - 2, 0, h, white);
  }
  if (edge_mask_ & 8) {
    vline(dc, 0, 0, h, white);
    vline(dc, 1, 0, h, grey);
  }
}

// The panel starts hidden because reset_status hides it; set_enemy's effect is what can show it
// again.
kest_status_display::kest_status_display(wxWindow* parent, wxWindowID id, const wxFont& font,
                                         std::function<status_parts()> settings)
    : kest_status_display_base(parent, id, "main status display"), font_(font), settings_(std::move(settings)) {
  Bind(wxEVT_MOTION, &kest_status_display::on_mouse, this);
  Bind(wxEVT_ENTER_WINDOW, &kest_status_display::on_mouse, this);
  Bind(wxEVT_LEFT_DOWN, &kest_status_display::on_mouse, this);
  reset_status();
}

void kest_status_display::set_hp(std::string_view payload) {
  // A payload with fewer than six words makes read_hp return false, so nothing is redrawn for it.
  if (model_.read_hp(payload)) redraw_now();
}

void kest_status_display::set_xpp(std::string_view payload) {
  // A changed experience value is redrawn only while the experience bar is shown; otherwise it is
  // just stored.
  if (model_.read_xpp(payload) && model_.shown().experience) redraw_now();
}

void kest_status_display::set_enemy(std::string_view payload) {
  // Read before the tag because read_enemyhp can clear shown().enemy when the enemy setting is
  // off. Whether the enemy bar is present changes the whole geometry, so a change of it needs a
  // full layout, not just a redraw.
  const bool enemy_before = model_.shown().enemy;
  // Without a settings callback, a default status_parts is passed, and its any() decides the
  // effect's visibility.
  const auto effect = model_.read_enemyhp(payload, settings_ ? settings_() : status_parts{});
  // Shown first: a hidden panel draws nothing.
  if (effect.visible) Show(*effect.visible);
  // Without the enemy bar the others get its room.
  if (model_.shown().enemy != enemy_before) layout(true);
  else if (effect.redraw) redraw_now();
}

void kest_status_display::set_shown(const status_parts& shown) {
  model_.show_parts(shown);
  layout(true);
}

void kest_status_display::reset_status() {
  // model_.reset clears the points and experience but leaves the enemy name, percent and shown
  // parts as they were.
  model_.reset();
  Hide();
}

void kest_status_display::layout(bool) {
  // A 1x1 scratch bitmap gives a memory DC that carries the font, so text can be measured outside
  // a paint event. The size_changed flag is ignored: every call recomputes the geometry and
  // redraws.
  wxBitmap scratch(1, 1, 24);
  wxMemoryDC dc(scratch);
  dc.SetFont(font_);
  const wxSize size = GetClientSize();
  geometry_ = layout_status_display(size.x, size.y, model_.shown(), measure_with(dc));
  redraw_now();
}

// (x, y) is the frame's corner, one pixel left of and above the fill. The white end marks and
// centre line show through only where the fill does not cover them. For example, with W 100 and
// fill 40, the fill rectangle starts at x + 1 and is 40 pixels wide.
void kest_status_display::gauge(wxDC& dc, int x, int y, int fill, const wxColour& fill_colour, const wxColour& edge) {
  const int W = geometry_.bar_width, H = geometry_.bar_height;
  // End marks and a thin centre line where the bar is empty.
  vline(dc, x, y, y + H + 2, *wxWHITE);
  vline(dc, x + W + 1, y, y + H + 2, *wxWHITE);
  hline(dc, x, x + W + 1, y + H / 2 + 1, *wxWHITE);
  // High contrast: a yellow box around the whole bar, so its length reads
  // however dark its fill.
  if (high_contrast_selected()) {
    const wxColour box(255, 255, 0);
    hline(dc, x, x + W + 2, y, box);
    hline(dc, x, x + W + 2, y + H + 1, box);
    vline(dc, x, y, y + H + 2, box);
    vline(dc, x + W + 1, y, y + H + 2, box);
  }
  fill_rect(dc, x + 1, y + 1, fill, H, fill_colour);
  hline(dc, x + 1, x + fill + 1, y + 1, edge);
  hline(dc, x + 1, x + fill + 1, y + H, edge);
  // Only a partly filled bar gets black corner pixels at the end of its fill; an empty or full bar
  // keeps plain ends.
  if (fill > 0 && fill < W) {
    put_pixel(dc, x + fill, y + 1, *wxBLACK);
    put_pixel(dc, x + fill, y + H, *wxBLACK);
  }
}

void kest_status_display::draw(wxDC& dc) {
  const wxSize size = GetClientSize();
  const int w = size.x, h = size.y;
  crisp_drawing(dc);
  // Each frame starts from a black panel, so the frame, texts and gauges are drawn onto a clean
  // background in this order.
  fill_rect(dc, 0, 0, w, h, *wxBLACK);
  draw_edges(dc, w, h);
  dc.SetFont(font_);
  dc.SetTextForeground(*wxWHITE);
  dc.SetTextBackground(*wxBLACK);
  for (const status_text& t : status_texts(model_, geometry_)) dc.DrawText(latin1(t.text), t.x, t.y);
  const status_geometry& g = geometry_;
  const int W = g.bar_width, H = g.bar_height;
  if (model_.shown().bars) {
    const point_values& p = model_.points();
    // Geometry positions are passed minus one because gauge expects the frame's corner. Enemy
    // health reuses hp_x on the upper row.
    gauge(dc, g.hp_x - 1, g.lower_bar_y - 1, point_fill(W, p.hp, p.max_hp), wxColour(128, 0, 0), wxColour(255, 32, 32));
    gauge(dc, g.mana_x - 1, g.lower_bar_y - 1, point_fill(W, p.mana, p.max_mana), wxColour(0, 64, 160),
          wxColour(64, 96, 255));
    gauge(dc, g.move_x - 1, g.lower_bar_y - 1, point_fill(W, p.move, p.max_move), wxColour(160, 160, 0),
          wxColour(255, 255, 64));
  }
  if (model_.shown().enemy)
    gauge(dc, g.hp_x - 1, g.upper_bar_y - 1, enemy_fill(W, model_.enemy_percent()), wxColour(128, 64, 32),
          wxColour(255, 128, 64));
  if (model_.shown().experience) {
    const int x = g.experience_x - 1, y = g.upper_bar_y - 1;
    vline(dc, x, y, y + H + 2, *wxWHITE);
    vline(dc, x + W + 1, y, y + H + 2, *wxWHITE);
    hline(dc, x, x + W + 1, y + H / 2 + 1, *wxWHITE);
    // The largest value darkest underneath, each smaller one lighter on top.
    for (int i = 0; i < experience_slots; ++i) {
      const int value = model_.experience()[size_t(i)];
      if (value == 0) break;
      const int v = std::min(192, 32 * i + 48);
      const int v2 = v < 160 ? v + 96 : 255;
      const int fill = experience_fill(W, value);
      fill_rect(dc, g.experience_x, g.upper_bar_y, fill, H, wxColour(v, 0, v));
      hline(dc, g.experience_x, g.experience_x + fill, g.upper_bar_y, wxColour(v2, 0, v2));
      hline(dc, g.experience_x, g.experience_x + fill, g.upper_bar_y + H - 1, wxColour(v2, 0, v2));
    }
  }
}

void kest_status_display::on_mouse(wxMouseEvent& event) {
  // The tooltip is removed whenever the pointer is off the bars. Skip lets the event continue to
  // other handlers.
  const auto tip = status_value_tooltip(model_, geometry_, event.GetX(), event.GetY());
  if (tip) SetToolTip(latin1(*tip));
  else UnsetToolTip();
  event.Skip();
}

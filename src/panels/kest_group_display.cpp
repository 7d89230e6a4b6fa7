/*
 * Shows the group list as a wx panel. set_group reads the payload with read_group, resizes through
 * fit_height, shows the panel only when the setting hook returns nonzero, and redraws. draw lays
 * every row out again on each paint from the current place and setting, so set_place and setting
 * changes show from the next redraw. Mouse motion, entry and clicks set the tooltip to the member
 * under the pointer.
 */
#include "panels/kest_group_display.h"

#include "display/kest_latin1.h"

#include <wx/dcmemory.h>

#include <algorithm>

#include "buttons/kest_panel_paint.h"
#include "config/themes.h"

kest_group_display::kest_group_display(wxWindow* parent, wxWindowID id, const wxFont& font, group_display_hooks hooks)
    : kest_embedded_window(parent, id, wxDefaultPosition, wxSize(20, 20), 0, "main group display"),
      font_(font), hooks_(std::move(hooks)) {
  SetMinSize(wxSize(20, 20));
  bind_focus_redirect(this);
  for (auto kind : {wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN}) Bind(kind, &kest_group_display::on_mouse, this);
  // Starts hidden and empty; measure_rows then takes the row heights from the font.
  clear_group();
  measure_rows();
}

void kest_group_display::set_group(std::string_view payload) {
  auto read = read_group(payload);
  members_.clear();
  // A payload whose first line is no member hides the panel and empties the list.
  if (!read) {
    Hide();
    return;
  }
  members_ = std::move(*read);
  fit_height();
  // Without a setting hook the panel stays hidden.
  Show(hooks_.setting && hooks_.setting() != 0);
  redraw_now();
}

void kest_group_display::clear_group() {
  Hide();
  members_.clear();
}

void kest_group_display::measure_rows() {
  // A one-pixel scratch bitmap gives a DC to measure the font in, whether or not the panel is
  // shown.
  wxBitmap scratch(1, 1, 24);
  wxMemoryDC dc(scratch);
  dc.SetFont(font_);
  rows_ = measure_group_rows(dc.GetTextExtent("Abcdefg").y);
  fit_height();
  redraw_now();
}

bool kest_group_display::fit_height() {
  // A big group would outgrow the window (and past 32,767 pixels the
  // toolkit refuses the panel and it vanishes): the panel is never taller
  // than its parent, and the rows that fit are drawn.
  const wxWindow* parent = GetParent();
  // At least 20, the panel's minimum size; with no parent the cap is 20.
  const int room = std::max(parent ? parent->GetClientSize().y : 0, 20);
  const int height = std::min(group_panel_height(members_, rows_), room);
  const wxRect r = GetRect();
  // Unchanged height: nothing is moved and false tells the caller so.
  if (height == r.height) return false;
  // Without a keeps_bottom hook the panel grows downwards.
  const bool bottom = hooks_.keeps_bottom && hooks_.keeps_bottom();
  place_panel(r.x, group_panel_y(r.y, r.height, height, bottom), r.width, height);
  return true;
}

void kest_group_display::bar(wxDC& dc, const group_bar& b, int value, int maximum, const wxColour& fill,
                             const wxColour& edge, bool horizontal) {
  const int x = b.x, y = b.y, W = b.width, H = b.height;
  // F is the filled length: width 40 at half strength fills 20 pixels.
  const int F = group_fill(W, value, maximum);
  const wxColour mark = horizontal ? wxColour(128, 128, 128) : wxColour(64, 64, 64);
  if (horizontal) hline(dc, x + 1, x - 1 + W, y + H / 2 - 1, mark);
  if (mode_ == group_place::embedded) {
    // Filled from the right, towards the text it stands over.
    const int s = x + W - F;
    fill_rect(dc, s, y + 1, F, H - 2, fill);
    hline(dc, s, x + W, y, edge);
    put_pixel(dc, s, y, *wxBLACK);
    if (horizontal) {
      put_pixel(dc, s, y + H - 2, *wxBLACK);
      vline(dc, x, y - 1, y + H, mark);
      vline(dc, x + W, y - 1, y + H, mark);
    } else {
      vline(dc, x + W, y - 1, y + H, mark);
      hline(dc, x + 1, x + W, y + H - 1, mark);
    }
    return;
  }
  // Column mode fills from the left edge, x to x+F.
  fill_rect(dc, x, y + 1, F, H - 2, fill);
  hline(dc, x, x + F, y, edge);
  put_pixel(dc, x + F - 1, y, *wxBLACK);
  if (horizontal) {
    put_pixel(dc, x + F - 1, y + H - 2, *wxBLACK);
    vline(dc, x - 1, y - 1, y + H, mark);
    vline(dc, x - 1 + W, y - 1, y + H, mark);
  } else {
    vline(dc, x - 1, y - 1, y + H, mark);
    hline(dc, x, x - 1 + W, y + H - 1, mark);
  }
}

void kest_group_display::draw(wxDC& dc) {
  const wxSize size = GetClientSize();
  const int w = size.x, h = size.y;
  crisp_drawing(dc);
  fill_rect(dc, 0, 0, w, h, *wxBLACK);
  const wxColour separator = to_wx(current_button_theme().separator_line());
  // Without a setting hook rows are drawn stacked.
  const int setting = hooks_.setting ? hooks_.setting() : 1;
  dc.SetFont(font_);
  dc.SetTextForeground(*wxWHITE);
  dc.SetTextBackground(*wxBLACK);
  const auto places = group_row_places(members_, rows_);
  for (size_t i = 0; i < members_.size(); ++i) {
    const member_status& m = members_[i];
    const group_row_place& p = places[i];
    // Rows start below one another, so once one starts past the client height none after it shows;
    // fit_height's cap makes this happen for big groups.
    if (p.y >= h) break;
    if (p.separator_y) hline(dc, 2, w - 2, *p.separator_y, separator);
    const wxString name = latin1(m.name);
    const wxSize extent = dc.GetTextExtent(name);
    // x 1 and width w-2 keep the rows inside the outline drawn last.
    const group_row_layout r = layout_group_row(1, p.y, w - 2, p.height, m.kind, mode_, setting, extent.x, extent.y);
    dc.DrawText(name, r.name_x, r.name_y);
    bar(dc, r.hp, m.hp, m.max_hp, wxColour(160, 0, 0), wxColour(255, 64, 128), r.horizontal_style);
    // Only full rows get a mana bar; hp is red, mana blue, move yellow.
    if (r.mana) bar(dc, *r.mana, m.mana, m.max_mana, wxColour(0, 64, 160), wxColour(64, 128, 255), r.horizontal_style);
    bar(dc, r.move, m.move, m.max_move, wxColour(192, 192, 0), wxColour(255, 255, 128), r.horizontal_style);
  }
  draw_outline(dc, separator, w, h);
}

void kest_group_display::on_mouse(wxMouseEvent& event) {
  // Cleared first, so over no row the panel shows no tooltip.
  UnsetToolTip();
  if (const auto i = group_member_at(members_, rows_, event.GetY()))
    SetToolTip(latin1(group_tooltip(members_[*i])));
  event.Skip();
}

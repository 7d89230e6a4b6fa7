/*
 * Draws the status bar with a child sky panel: ping average or a notice, the game time, a
 * scroll-lock padlock, an encryption shield and condition icons. Each setter stores its value and
 * redraws; the icons and sky payloads are read by read_icons and read_skystate. layout works out
 * geometry_ on each resize and places the sky panel; draw and on_mouse both read geometry_. Hooks
 * say whether output follows and whether the sky shows, and a click on the padlock calls the
 * unlock hook.
 */
#include "panels/kest_status_bar.h"

#include "display/kest_latin1.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "automap/kest_pixel_bitmap.h"
#include "buttons/kest_panel_paint.h"
#include "panels/panel_icons_png.h"

namespace {

// An unreadable image gives an empty bitmap; depth 32 keeps the PNG's alpha.
wxBitmap decode_png(std::span<const unsigned char> png) {
  wxMemoryInputStream stream(png.data(), png.size());
  wxImage image(stream, wxBITMAP_TYPE_PNG);
  return image.IsOk() ? wxBitmap(image, 32) : wxBitmap();
}

}  // namespace

const wxBitmap& condition_icon_bitmap(int icon) {
  // Decoded once, on the first call; later calls share the same bitmaps.
  static const std::array<wxBitmap, condition_icon_count> icons = [] {
    std::array<wxBitmap, condition_icon_count> out;
    for (int i = 0; i < condition_icon_count; ++i) out[size_t(i)] = decode_png(condition_icon_pngs[i]);
    return out;
  }();
  // An index out of range is clamped: -1 draws icon 0, one too many draws the last.
  return icons[size_t(std::clamp(icon, 0, condition_icon_count - 1))];
}

const wxBitmap& scroll_lock_bitmap() {
  static const wxBitmap lock = decode_png(scroll_lock_png);
  return lock;
}

// ---- the sky ---------------------------------------------------------------------------

kest_sky_bar::kest_sky_bar(wxWindow* parent, wxWindowID id, const wxString& name, random_generator& random)
    : kest_embedded_window(parent, id, wxDefaultPosition, wxSize(20, 20), 0, name), stars_(make_stars(random)) {
  SetMinSize(wxSize(20, 20));
  // A click on the sky is a click on a display panel: the keyboard stays
  // with the input line.
  bind_focus_redirect(this);
  // Only the tooltip is reset; the sky drawn stays as it was.
  reset_sky();
}

void kest_sky_bar::set_sky(const sky_state& s) {
  sky_ = s;
  const std::string_view tip = sky_tooltip(s);
  SetToolTip(latin1(tip));
  redraw_now();
}

void kest_sky_bar::reset_sky() {
  SetToolTip(latin1(sky_default_tooltip));
}

void kest_sky_bar::draw(wxDC& dc) {
  const wxSize size = GetClientSize();
  // Repainted at the panel's current size on each draw.
  pixel_bitmap image(size.x, size.y);
  // Black until the first "skystate": a zero state shows no sky.
  paint_sky(image, sky_, stars_);
  const wxBitmap b = to_wx_bitmap(image);
  if (b.IsOk()) dc.DrawBitmap(b, 0, 0, false);
}

// ---- the bar ---------------------------------------------------------------------------

kest_status_bar::kest_status_bar(wxWindow* parent, wxWindowID id, const wxFont& font, status_bar_hooks hooks,
                                 random_generator& random)
    : kest_status_display_base(parent, id, "main status bar"), font_(font), hooks_(std::move(hooks)) {
  set_edges(all_edges);
  // A child of the bar, so it is placed inside it by layout.
  sky_bar = new kest_sky_bar(this, wxID_ANY, "sky bar", random);
  for (auto kind : {wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN})
    Bind(kind, &kest_status_bar::on_mouse, this);
  reset_status_bar();
}

void kest_status_bar::reset_status_bar() {
  pings_.clear();
  time_text_.clear();
  notice_.clear();
  // Not the grey set_sky_state uses, so the two states can be told apart.
  time_colour_ = wxColour(191, 191, 191);
  icons_.fill(false);
  Hide();
  // Without a sky hook the sky panel shows.
  sky_bar->Show(!hooks_.sky_bar_enabled || hooks_.sky_bar_enabled());
}

void kest_status_bar::add_ping_sample(int ms) {
  pings_.add(ms);
  redraw_now();
}

void kest_status_bar::set_notice(std::string text) {
  // The same text again causes no redraw.
  if (text == notice_) return;
  notice_ = std::move(text);
  redraw_now();
}

void kest_status_bar::set_icons(std::string_view payload) {
  icons_ = read_icons(payload);
  redraw_now();
}

void kest_status_bar::set_sky_state(std::string_view payload) {
  const auto reading = read_skystate(payload);
  // An unreadable payload is dropped, keeping the last sky and time.
  if (!reading) return;
  sky_bar->set_sky(reading->sky);
  time_text_ = reading->time_text;
  time_colour_ = wxColour(192, 192, 192);
  redraw_now();
}

void kest_status_bar::set_encryption(std::string description) {
  encryption_ = std::move(description);
  redraw_now();
}

// In the ten pixels between the ping time and the padlock.
wxRect kest_status_bar::encryption_mark() const {
  // 8 by 11 from lock_x-9, ending one pixel before the padlock, centred and clamped to 0 in a bar
  // under 11 pixels tall.
  const int height = 11;
  return {geometry_.lock_x - 9, std::max(0, (GetClientSize().y - height) / 2), 8, height};
}

void kest_status_bar::layout(bool) {
  wxBitmap scratch(1, 1, 24);
  wxMemoryDC dc(scratch);
  dc.SetFont(font_);
  const wxSize size = GetClientSize();
  // measure_with takes text sizes from this scratch DC in the bar's font.
  geometry_ = layout_status_bar(size.x, size.y, measure_with(dc));
  sky_bar->place_panel(geometry_.sky_x, geometry_.sky_y, geometry_.sky_width, geometry_.sky_height);
  redraw_now();
}

void kest_status_bar::draw(wxDC& dc) {
  const wxSize size = GetClientSize();
  const status_bar_geometry& g = geometry_;
  crisp_drawing(dc);
  fill_rect(dc, 0, 0, size.x, size.y, *wxBLACK);
  dc.SetFont(font_);
  dc.SetTextBackground(*wxBLACK);
  dc.SetTextForeground(wxColour(0, 255, 0));
  // A notice takes the ping's place; the ping shows only once a sample has arrived.
  if (!notice_.empty()) {
    dc.SetTextForeground(wxColour(255, 255, 0));
    dc.DrawText(latin1(notice_), g.ping_x, g.text_y);
  } else if (pings_.count() > 0) {
    dc.DrawText(ping_text(pings_.average()), g.ping_x, g.text_y);
  }
  const wxString time = latin1(time_text_);
  dc.SetTextForeground(time_colour_);
  // Right-aligned so the time ends at time_right whatever its length.
  dc.DrawText(time, g.time_right - dc.GetTextExtent(time).x, g.text_y);
  // Drawn only when a following hook exists and says output is not following.
  if (hooks_.following && !hooks_.following()) dc.DrawBitmap(scroll_lock_bitmap(), g.lock_x, 0, true);
  if (!encryption_.empty()) {
    // A blue shield, nothing like the grey padlock beside it.
    const wxRect m = encryption_mark();
    // Corners relative to the mark's origin, 0..7 wide and 0..10 high, the size encryption_mark
    // gives.
    const wxPoint shield[] = {{0, 0}, {7, 0}, {7, 6}, {4, 10}, {3, 10}, {0, 6}};
    dc.SetPen(wxPen(wxColour(120, 200, 255)));
    dc.SetBrush(wxBrush(wxColour(0, 120, 255)));
    dc.DrawPolygon(6, shield, m.x, m.y);
  }
  for (int i = 0; i < condition_icon_count; ++i)
    if (icons_[size_t(i)]) dc.DrawBitmap(condition_icon_bitmap(i), condition_icon_x(i), 2, true);
  draw_edges(dc, size.x, size.y);
}

void kest_status_bar::on_mouse(wxMouseEvent& event) {
  // Without a following hook the bar counts as following, so no padlock can be clicked.
  const bool following = !hooks_.following || hooks_.following();
  const status_bar_hit hit = status_bar_hit_test(geometry_, event.GetX(), following);
  // A press on the shown padlock unlocks and ends here without Skip, so other handlers do not see
  // it.
  if (!following && event.LeftIsDown() && hit.spot == status_bar_spot::scroll_lock) {
    if (hooks_.unlock_scrolling) hooks_.unlock_scrolling();
    redraw_now();
    return;
  }
  const auto tip = status_bar_tooltip(hit, icons_);
  const wxRect mark = encryption_mark();
  // One pixel of slack on each side; over the shield its tooltip wins over status_bar_tooltip's.
  if (!encryption_.empty() && event.GetX() >= mark.x - 1 && event.GetX() <= mark.GetRight() + 1)
    SetToolTip(latin1("Encrypted connection (" + encryption_ + ")."));
  else if (tip) SetToolTip(latin1(*tip));
  else UnsetToolTip();
  event.Skip();
}

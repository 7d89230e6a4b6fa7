// The main frame's own surface: the generated background wherever no panel
// covers it, the logo with the web site's name under it, and the logo click.
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include "common/environment.h"
#include "app/kest_mw.h"
#include "app/logo_png.h"
#include "automap/kest_pixel_bitmap.h"

namespace {

// Decoded once; an image that cannot be decoded (no PNG handler yet) stays
// empty and is tried again next time, and meanwhile counts as 0 x 0.
const wxBitmap& logo_bitmap() {
  static wxBitmap logo;
  if (!logo.IsOk() && wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
    wxLogNull quiet;
    wxMemoryInputStream in(logo_png, logo_png_size);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    if (image.IsOk()) logo = wxBitmap(image);
  }
  return logo;
}

const wxFont& caption_font() {
  static const wxFont font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true);
  return font;
}

}  // namespace

void kest_mw::bind_background_handlers() {
  // The paint handler covers every pixel, so the toolkit need not clear
  // anything first (which would flicker).
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_PAINT, &kest_mw::on_background_paint, this);
  Bind(wxEVT_LEFT_DOWN, &kest_mw::on_background_mouse, this);
  logo_bitmap();
}

void kest_mw::refresh_background(bool force) {
  const wxSize client = GetClientSize();
  const profile& s = settings();
  if (background_.refresh(client.x, client.y, s.theme_bg_setting, s.current_background_theme, force)) {
    // The next paint makes the screen's copy of the new image.
    background_screen_.drop();
    background_bitmap_ = wxBitmap();
    Refresh(false);
  }
}

void kest_mw::make_screen_background(struct _cairo* paint_context) {
  if (!background_screen_.holds_image() && !background_bitmap_.IsOk()) {
    const pixel_bitmap* image = background_.image();
    if (!image) return;
    if (!paint_context ||
        !background_screen_.upload(paint_context, image->data(), image->width(), image->height(), image->stride()))
      background_bitmap_ = to_wx_bitmap(*image);
  }
  background_.release_pixels();
}

void kest_mw::on_background_paint(wxPaintEvent&) {
  const wxRegion& exposed = GetUpdateRegion();
#ifdef __WXGTK3__
  cairo_t* const paint_context = GTKPaintContext();
#else
  struct _cairo* const paint_context = nullptr;
#endif
  make_screen_background(paint_context);
  const bool have_background = background_screen_.holds_image() || background_bitmap_.IsOk();
#ifdef __WXGTK3__
  // Most exposes are a small part of the frame away from the logo (a scroll
  // bar moving while text streams in): the background goes straight onto
  // the paint's own cairo context, without a paint DC, which looks the
  // window's default font up in the theme every time it is made.
  if (cairo_t* cr = paint_context; cr && have_background && GetClientSize() == placed_for_ &&
                                   settings().current_layout == placed_layout_ &&
                                   exposed.Contains(logo_at_) == wxOutRegion &&
                                   exposed.Contains(caption_at_) == wxOutRegion) {
    if (!background_screen_.paint(cr)) background_bitmap_.Draw(cr, 0, 0, false);
    return;
  }
#endif
  wxPaintDC dc(this);
  if (!have_background) return;
  if (!background_screen_.paint(paint_context)) dc.DrawBitmap(background_bitmap_, 0, 0, false);

  // The caption and its font do not change while the client runs: measured
  // on the first paint, not on every expose.
  dc.SetFont(caption_font());
  if (caption_.empty()) {
    caption_ = wxString::FromUTF8(web_site_address().host);
    caption_size_ = dc.GetTextExtent(caption_);
  }
  const wxString& caption = caption_;
  const int tw = caption_size_.x, th = caption_size_.y;
  const wxBitmap& logo = logo_bitmap();
  const int lw = logo.IsOk() ? logo.GetWidth() : 0;
  const int lh = logo.IsOk() ? logo.GetHeight() : 0;
  const wxSize client = GetClientSize();
  const logo_placement p = place_logo(settings().current_layout, client.x, client.y, tw, th, lw, lh);
  logo_rect_ = p.area;
  logo_at_ = wxRect(p.logo_x, p.logo_y, lw, lh);
  caption_at_ = wxRect(p.caption_x, p.caption_y, tw, th);
  placed_for_ = logo.IsOk() ? client : wxSize();  // a logo not decoded yet is tried again
  placed_layout_ = settings().current_layout;
  // The logo and caption are drawn only where they lie in the exposed part.
  if (logo.IsOk() && exposed.Contains(logo_at_) != wxOutRegion) dc.DrawBitmap(logo, p.logo_x, p.logo_y, false);
  if (exposed.Contains(caption_at_) != wxOutRegion) {
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    dc.SetTextBackground(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));
    dc.DrawText(caption, p.caption_x, p.caption_y);
  }
}

// Only the press opens the page: a drag across the logo would otherwise
// open it once for every motion event.
void kest_mw::on_background_mouse(wxMouseEvent& event) {
  event.Skip();
  if (logo_rect_.strictly_contains(event.GetX(), event.GetY())) open_web_page(web_page::web_site);
}

/*
 * Turns mouse events into button behaviour and paints labelled button faces. The image button
 * passes each mouse event to its image_button_state `face`, which reports whether the shown image
 * changed and whether a click happened. A click raises wxEVT_BUTTON on this window, then plays the
 * click sound. draw shows the bitmap for the face's current image and adds a blinking outline
 * while flashing. kest_button repaints all five bitmaps when its label, lit flag or size changes,
 * and keeps a tooltip in step with whether the label fit.
 */
#include "buttons/kest_button.h"

#include "display/kest_latin1.h"

#include <wx/dcmemory.h>

#include "buttons/kest_panel_paint.h"
#include "config/themes.h"

// The minimum size is 20 x 20 pixels. Every mouse event the button cares about goes through
// on_mouse, so face sees them in the order they arrive.
kest_image_button::kest_image_button(wxWindow* parent, wxWindowID id, click_sink& clicks)
    : kest_embedded_window(parent, id, wxDefaultPosition, wxSize(20, 20), 0, "image button"), clicks_(clicks) {
  SetMinSize(wxSize(20, 20));
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { on_mouse(button_mouse::enter); });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { on_mouse(button_mouse::leave); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { on_mouse(button_mouse::left_down); });
  // A left double click counts as another press, as the middle and right ones below do.
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { on_mouse(button_mouse::left_down); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { on_mouse(button_mouse::left_up); });
  Bind(wxEVT_MIDDLE_DOWN, [this](wxMouseEvent&) { on_mouse(button_mouse::middle_down); });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { on_mouse(button_mouse::right_down); });
  // The toolkit reports the second press of a quick double press as a
  // double click instead of a press, for every mouse button.
  Bind(wxEVT_MIDDLE_DCLICK, [this](wxMouseEvent&) { on_mouse(button_mouse::middle_down); });
  Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent&) { on_mouse(button_mouse::right_down); });
}

// Stores the bitmap in the slot for `which` and repaints without erasing the background, so the
// new face replaces the old one in a single paint.
void kest_image_button::set_image(button_image which, const wxBitmap& b) {
  images_[size_t(which)] = b;
  Refresh(false);
}

// The flag is passed to face.image when choosing what to show, so face can tell that a hover image
// was supplied.
void kest_image_button::set_hover_image(const wxBitmap& b) {
  hover_given_ = true;
  set_image(button_image::hover, b);
}

void kest_image_button::set_pressed_hover_image(const wxBitmap& b) {
  pressed_hover_given_ = true;
  set_image(button_image::pressed_hover, b);
}

// The state value goes to face unchecked, and the repaint shows whatever image the new state
// selects.
void kest_image_button::set_state(int state) {
  face.set_state(state);
  Refresh(false);
}

void kest_image_button::set_enabled(bool on) {
  face.set_enabled(on);
  Refresh(false);
}

// Hover is dropped on every show or hide, so the button does not come back showing a hover that
// the mouse may have left while the button was hidden.
bool kest_image_button::Show(bool show) {
  face.forget_hover();
  return kest_embedded_window::Show(show);
}

// A bitmap that is not ok is skipped. While flashing, the outline alternates as steps_left()
// counts down: white on odd counts, black on even ones.
void kest_image_button::draw(wxDC& dc) {
  const wxBitmap& b = images_[size_t(current_image())];
  if (b.IsOk()) dc.DrawBitmap(b, 0, 0, false);
  if (flashing()) {
    const wxSize size = GetSize();
    draw_outline(dc, steps_left() % 2 ? *wxWHITE : *wxBLACK, size.x, size.y);
  }
}

// out.clicked and out.changed come from face. The click event reaches this window's handlers
// first, then the sound plays, then any image change is repainted.
void kest_image_button::on_mouse(button_mouse event) {
  const auto out = face.mouse(event);
  if (out.clicked) {
    // Sent at the press, handled before the mouse event returns.
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
    clicks_.play_click();
  }
  if (out.changed) Refresh(false);
}

// The same 9-point fixed-pitch font measures and draws the label, so the fit that is computed
// matches what is drawn.
kest_button::kest_button(wxWindow* parent, wxWindowID id, click_sink& clicks)
    : kest_image_button(parent, id, clicks),
      font_(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)) {}

// Labels are capped at 400 bytes, and every change repaints all five images.
void kest_button::set_label(std::string_view text) {
  label_.assign(text.substr(0, 400));
  rebuild_images();
}

// lit feeds label_button_styles, so a change repaints every image.
void kest_button::set_lit(bool on) {
  lit_ = on;
  rebuild_images();
}

// Only a size change needs new images, because they are painted at the window's exact size.
void kest_button::layout(bool size_changed) {
  if (size_changed) rebuild_images();
}

// A zero-sized window is painted as 1 x 1. For each style, the lambda measures the label, keeps
// the prefix that fit_count allows in width w, centres it and draws it in the style's text colour.
// cut ends up holding the value from the last image painted. Example: if fit_count returns 9 for a
// 12-character label, 9 characters are drawn and cut becomes true, which puts the full label in
// the tooltip.
void kest_button::rebuild_images() {
  const wxSize size = GetSize();
  const int w = std::max(size.x, 1), h = std::max(size.y, 1);
  const button_theme& theme = current_button_theme();
  const auto styles = label_button_styles(face.toggle_mode(), lit_);
  bool cut = false;
  const auto made = paint_button_images(w, h, theme, styles, [&](wxDC& dc, const button_image_style& s) {
    if (label_.empty()) return;
    dc.SetFont(font_);
    const text_measure measure = measure_with(dc);
    const std::string_view shown = std::string_view(label_).substr(0, size_t(fit_count(label_, w, measure)));
    cut = shown.size() < label_.size();
    const label_spot at = centred_label(measure(shown), w, h);
    dc.SetTextForeground(to_wx(theme.slots[size_t(s.text_slot)]));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(latin1(shown), at.x, at.y);
  });
  // The hover setters also mark their images as given, so a button painted here always reports
  // both hover images as present.
  set_pressed_image(made[size_t(button_image::pressed)]);
  set_pressed_hover_image(made[size_t(button_image::pressed_hover)]);
  set_normal_image(made[size_t(button_image::normal)]);
  set_hover_image(made[size_t(button_image::hover)]);
  set_disabled_image(made[size_t(button_image::disabled)]);
  show_whole_label(cut);
}

void kest_button::show_whole_label(bool cut) {
  // Only the tooltip this button put up for its own label comes down: a
  // tooltip its owner gave it stays.
  if (cut) {
    SetToolTip(latin1(label_));
    label_tip_ = true;
  } else if (label_tip_) {
    UnsetToolTip();
    label_tip_ = false;
  }
}

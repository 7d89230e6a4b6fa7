// The drawn buttons: kest_image_button shows one of five prepared images by
// its state and the mouse, turns presses into button-clicked events and
// clicks audibly; kest_button paints those images itself from the button
// colour theme with a centred label.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>

#include <array>
#include <string>

#include "buttons/button_face.h"
#include "buttons/click_sink.h"
#include "display/kest_embedded_window.h"

class kest_image_button : public kest_embedded_window {
 public:
  kest_image_button(wxWindow* parent, wxWindowID id, click_sink& clicks = no_click_sound());

  void set_normal_image(const wxBitmap& b) { set_image(button_image::normal, b); }
  void set_hover_image(const wxBitmap& b);
  void set_pressed_image(const wxBitmap& b) { set_image(button_image::pressed, b); }
  void set_pressed_hover_image(const wxBitmap& b);
  void set_disabled_image(const wxBitmap& b) { set_image(button_image::disabled, b); }
  void set_state(int state);
  void set_enabled(bool on);
  bool is_disabled() const { return face.state() == image_button_state::disabled; }
  void set_toggle_mode(bool on) { face.set_toggle_mode(on); }
  bool Show(bool show = true) override;

  void layout(bool) override {}
  void draw(wxDC& dc) override;
  bool tick(int elapsed) override { return countdown_tick(elapsed); }

  // The image shown now.
  button_image current_image() const { return face.image(hover_given_, pressed_hover_given_); }
  const wxBitmap& image(button_image which) const { return images_[size_t(which)]; }

 protected:
  image_button_state face;

 private:
  void set_image(button_image which, const wxBitmap& b);
  void on_mouse(button_mouse event);

  click_sink& clicks_;
  std::array<wxBitmap, button_image_count> images_;
  bool hover_given_ = false;
  bool pressed_hover_given_ = false;
};

class kest_button : public kest_image_button {
 public:
  kest_button(wxWindow* parent, wxWindowID id, click_sink& clicks = no_click_sound());

  void set_label(std::string_view text);
  void set_lit(bool on);
  const std::string& label() const { return label_; }
  bool lit() const { return lit_; }

  void layout(bool size_changed) override;
  // Paints the five images at the button's size from the current theme.
  virtual void rebuild_images();
  // A label cut by the button's width is shown whole as the tooltip.
  void show_whole_label(bool cut);

 private:
  std::string label_;
  bool label_tip_ = false;
  bool lit_ = true;
  wxFont font_;
};

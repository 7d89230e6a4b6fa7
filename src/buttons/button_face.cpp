/*
 * Maps a button's flags to the theme slots of its five images and moves its up, down and disabled
 * state on mouse events. bevel_for derives the edge colours of a fill, fit_count and centred_label
 * size and place the label, mouse updates state and hover and reports whether to click and
 * repaint, and image then picks which prepared image to draw.
 */
#include "buttons/button_face.h"

#include <algorithm>

bevel_colours bevel_for(rgb fill) {
  // Below 139 a channel becomes (3c + 96) / 2: 100 gives 198 and 138 gives 255; at 139 the formula
  // would pass 255, so it saturates.
  auto lighter = [](int c) { return c < 139 ? (3 * c + 96) / 2 : 255; };
  return {rgb(lighter(fill.red()), lighter(fill.green()), lighter(fill.blue())),
          rgb(fill.red() >> 1, fill.green() >> 1, fill.blue() >> 1)};
}

std::array<button_image_style, button_image_count> label_button_styles(bool toggle, bool lit) {
  using b = bevel_mode;
  const button_image_style pressed = toggle ? button_image_style{18, b::sunken, std::nullopt, 19}
                                            : button_image_style{15, b::sunken, std::nullopt, 16};
  const button_image_style pressed_hover =
      toggle ? button_image_style{21, b::sunken, 20, 22} : button_image_style{15, b::sunken, 14, 16};
  const button_image_style normal =
      lit ? button_image_style{3, b::raised, std::nullopt, 4} : button_image_style{9, b::raised, std::nullopt, 10};
  const button_image_style hover = lit ? button_image_style{6, b::raised, 5, 7} : button_image_style{12, b::raised, 11, 13};
  // The disabled image is the same for every labelled button: fill 24, text 25, raised, no
  // outline.
  return {pressed, pressed_hover, normal, hover, button_image_style{24, b::raised, std::nullopt, 25}};
}

std::array<button_image_style, button_image_count> fkey_button_styles(bool defined) {
  using b = bevel_mode;
  return {{
      {15, b::sunken, 14, 16},
      {15, b::sunken, 14, 16},
      {defined ? 3 : 24, b::raised, std::nullopt, 4},
      {defined ? 6 : 9, b::raised, defined ? 5 : 11, 7},
      {24, b::raised, std::nullopt, 25},
  }};
}

int fit_count(std::string_view text, int width, const text_measure& measure) {
  if (text.empty()) return 0;
  // Labels are short; a description cut at 254 still fills any button.
  const int most = int(std::min<size_t>(text.size(), 254));
  // The first character counts as fitting even when it alone is too wide; the scan stops at the
  // first prefix that is too wide, taking longer prefixes as never narrower.
  int fits = 1;
  for (int n = 1; n <= most; ++n) {
    if (measure(text.substr(0, size_t(n))).width > width - 2) break;
    fits = n;
  }
  return fits;
}

label_spot centred_label(text_extent label, int w, int h) {
  // Example: a 40-wide label in a 100-wide button starts at 50 - 20 = 30; a label wider than the
  // button is pinned to 0.
  return {std::max(0, w / 2 - label.width / 2), std::max(0, h / 2 - label.height / 2)};
}

void image_button_state::set_enabled(bool on) {
  // Enabling always returns to up, so a toggle left down comes back up.
  hovering_ = false;
  state_ = on ? up : disabled;
}

image_button_state::outcome image_button_state::mouse(button_mouse event) {
  // A disabled button ignores every event and reports neither click nor change.
  if (state_ == disabled) return {};
  const int old_state = state_;
  const bool old_hover = hovering_;
  outcome out;
  if (event == button_mouse::enter) hovering_ = true;
  if (event == button_mouse::leave) hovering_ = false;
  if (toggle_) {
    if (event == button_mouse::left_down || event == button_mouse::middle_down || event == button_mouse::right_down) {
      // Any of the three presses flips a toggle; releases and leaving do not move it.
      state_ = state_ == up ? down : up;
      out.clicked = true;
    }
  } else {
    // The command goes out on the press; the release only lifts the face.
    if (event == button_mouse::leave) state_ = up;
    if (event == button_mouse::left_down) {
      state_ = down;
      out.clicked = true;
    }
    if (event == button_mouse::left_up) state_ = up;
  }
  // A change of hover alone also asks for a repaint, so the hover image can appear or go.
  out.changed = state_ != old_state || hovering_ != old_hover;
  return out;
}

button_image image_button_state::image(bool hover_given, bool pressed_hover_given) const {
  switch (state_) {
    // A missing hover image falls back to the plain one; any state value other than up or down
    // shows the disabled image.
    case up: return hovering_ && hover_given ? button_image::hover : button_image::normal;
    case down: return hovering_ && pressed_hover_given ? button_image::pressed_hover : button_image::pressed;
    default: return button_image::disabled;
  }
}

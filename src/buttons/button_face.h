// The owner-drawn button without a toolkit: which of its five images shows
// in which state, how mouse events move that state, the bevel colours of a
// fill, the colour slots of each image, and where a label goes.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "buttons/text_metrics.h"
#include "common/colour.h"

// ---- Drawing rules ------------------------------------------------------------

enum class bevel_mode { none = 0, raised = 1, sunken = 2 };

// The two edge colours drawn over a fill: the dark one halves every channel,
// the light one brightens it (a channel of 139 or more saturates).
struct bevel_colours {
  rgb light;
  rgb dark;
  bool operator==(const bevel_colours&) const = default;
};
bevel_colours bevel_for(rgb fill);

// The five prepared images, in the order they are built.
enum class button_image { pressed, pressed_hover, normal, hover, disabled };
inline constexpr int button_image_count = 5;

// How one image is painted: the theme slots of its fill, outline (none: no
// outline) and text, and its bevel.
struct button_image_style {
  int fill_slot = 0;
  bevel_mode bevel = bevel_mode::raised;
  std::optional<int> outline_slot;
  int text_slot = 0;
  bool operator==(const button_image_style&) const = default;
};
// A labelled button; `toggle` is the toggle mode, `lit` the lit flag.
std::array<button_image_style, button_image_count> label_button_styles(bool toggle, bool lit);
// A function-key button: the lit colours only while it is defined.
std::array<button_image_style, button_image_count> fkey_button_styles(bool defined);

// How many characters of `text` fit into a button `width` wide (two pixels
// kept free): the longest prefix of at most 254 characters whose width is at
// most width - 2, but at least one character; 0 for an empty text.
int fit_count(std::string_view text, int width, const text_measure& measure);

// Where a label (already cut to fit) is drawn, centred in a w x h button and
// never above or left of the corner.
struct label_spot {
  int x = 0;
  int y = 0;
  bool operator==(const label_spot&) const = default;
};
label_spot centred_label(text_extent label, int w, int h);

// ---- State ----------------------------------------------------------------------

enum class button_mouse { enter, leave, left_down, left_up, middle_down, right_down, other };

// State 0 up, 1 down, 2 disabled, and whether the mouse is over the button.
class image_button_state {
 public:
  static constexpr int up = 0;
  static constexpr int down = 1;
  static constexpr int disabled = 2;

  struct outcome {
    bool clicked = false;  // send the click event and play the click
    bool changed = false;  // refresh the button
  };

  void set_enabled(bool on);
  void set_state(int s) { state_ = s; }
  // Showing or hiding forgets the mouse: it may not be over the button when
  // it appears again.
  void forget_hover() { hovering_ = false; }
  void set_toggle_mode(bool on) { toggle_ = on; }

  outcome mouse(button_mouse event);

  // The image to show, given which optional images were supplied.
  button_image image(bool hover_given, bool pressed_hover_given) const;

  int state() const { return state_; }
  bool hovering() const { return hovering_; }
  bool toggle_mode() const { return toggle_; }

 private:
  int state_ = up;
  bool hovering_ = false;
  bool toggle_ = false;
};

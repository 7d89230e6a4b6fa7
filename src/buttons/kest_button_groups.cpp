/*
 * Builds the three groups of clickable buttons and sends their clicks out through button_hooks.
 * Each group creates its buttons as children of the frame, places them relative to the group's own
 * x and y on layout, and repaints them on refresh. Command buttons send their stored command with
 * echo when enabled. Function keys send a command for their number without echo, and only while
 * logged_in reports true. Every click, sent or not, ends with after_click. Server payloads are
 * parsed by read_dirs, read_hint and read_fkey and applied to the matching button.
 */
#include "buttons/kest_button_groups.h"

#include "display/kest_latin1.h"

#include <wx/dcmemory.h>

#include <algorithm>

#include "buttons/kest_panel_paint.h"
#include "config/themes.h"

namespace {

// A null clicks pointer falls back to the shared silent sink, so every button has a sink to call.
click_sink& sink_of(const button_hooks& h) { return h.clicks ? *h.clicks : no_click_sound(); }

// after_click is optional, and an empty function is skipped.
void finish_click(const button_hooks& h, wxWindow* clicked) {
  if (h.after_click) h.after_click(clicked);
}

}  // namespace

// ---- command buttons ------------------------------------------------------------------

kest_command_button::kest_command_button(wxWindow* parent, const button_hooks& hooks)
    : kest_button(parent, wxID_ANY, sink_of(hooks)), hooks_(hooks) {
  // Command buttons stay disabled until configure enables them.
  set_enabled(false);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Nothing is sent while the button is disabled or has no send hook, but after_click still
    // runs.
    if (!is_disabled() && hooks_.send) hooks_.send(command_, true);
    finish_click(hooks_, this);
  });
}

void kest_command_button::configure(std::string_view label, std::string_view command, bool enabled) {
  set_label(label);
  // Commands are capped at max_button_text bytes. The label is capped separately by set_label.
  command_.assign(command.substr(0, max_button_text));
  set_enabled(enabled);
}

void kest_command_button::clear_button() {
  set_label("");
  command_.clear();
  set_enabled(false);
}

// ---- direction buttons ---------------------------------------------------------------

kest_direction_buttons::kest_direction_buttons(wxWindow* frame, button_hooks hooks)
    : kest_transparent_window(frame), hooks_(std::move(hooks)) {
  // The buttons are children of frame rather than of this group window, which is why layout_group
  // offsets every place by the group's x and y.
  for (auto& b : buttons) b = new kest_command_button(frame, hooks_);
}

void kest_direction_buttons::setup_directions() {
  const auto& table = direction_buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    // The table is read by index, so it needs at least buttons.size() entries. Buttons with no
    // exit bit are lit here, and light_exits skips them, so they stay lit.
    buttons[i]->configure(table[i].label, table[i].command, false);
    if (table[i].exit_bit == 0) buttons[i]->set_lit(true);
  }
  disable_all();
}

void kest_direction_buttons::show_group(bool on) {
  // Layout comes before showing, so the buttons appear already in place.
  if (on) layout_group();
  for (auto* b : buttons) b->Show(on);
}

void kest_direction_buttons::layout_group() {
  const auto& table = direction_buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const button_rect& r = table[i].place;
    buttons[i]->place_panel(x + r.x, y + r.y, r.width, r.height);
  }
}

void kest_direction_buttons::refresh_group() {
  for (auto* b : buttons) b->rebuild_images();
}

void kest_direction_buttons::enable_all() {
  for (auto* b : buttons) b->set_enabled(true);
}

void kest_direction_buttons::disable_all() {
  for (auto* b : buttons) b->set_enabled(false);
}

void kest_direction_buttons::light_exits(int exit_mask) {
  // lit_directions gives one flag per button index, and only buttons tied to an exit bit follow
  // it.
  const auto lit = lit_directions(exit_mask);
  const auto& table = direction_buttons();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (table[i].exit_bit != 0) buttons[i]->set_lit(lit[i]);
}

void kest_direction_buttons::apply_dirs(std::string_view payload) {
  // The exit lights change only when the payload carried a mask.
  const dirs_request r = read_dirs(payload);
  if (r.enable == true) enable_all();
  if (r.enable == false) disable_all();
  if (r.exit_mask) light_exits(*r.exit_mask);
}

// ---- hint buttons --------------------------------------------------------------------

kest_hint_buttons::kest_hint_buttons(wxWindow* frame, button_hooks hooks)
    : kest_transparent_window(frame), hooks_(std::move(hooks)) {
  // Hint buttons start hidden, and only place_buttons shows the ones that receive a place.
  for (auto& b : buttons) {
    b = new kest_command_button(frame, hooks_);
    b->Hide();
  }
}

// Showing defers to layout_group, which places buttons only while `shown` is set. Hiding hides
// every button.
void kest_hint_buttons::show_group(bool on) {
  if (on) layout_group();
  else
    for (auto* b : buttons) b->Hide();
}

void kest_hint_buttons::layout_group() {
  if (shown) place_buttons();
}

void kest_hint_buttons::place_buttons() {
  // hint_positions gets the group origin and which buttons are enabled, and returns an optional
  // place per button. A button with no place is hidden; the rest are moved and repainted.
  std::array<bool, hint_button_count> enabled{};
  for (size_t i = 0; i < buttons.size(); ++i) enabled[i] = !buttons[i]->is_disabled();
  const auto places = hint_positions(x, y, enabled);
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttons[i]->Show(places[i].has_value());
    if (!places[i]) continue;
    buttons[i]->place_panel(places[i]->x, places[i]->y, places[i]->width, places[i]->height);
    buttons[i]->Refresh(false);
  }
}

void kest_hint_buttons::refresh_group() {
  for (auto* b : buttons) b->rebuild_images();
}

void kest_hint_buttons::define_hint(std::string_view tag_name, std::string_view payload) {
  const auto n = hint_tag_number(tag_name);
  if (!n) return;
  // Tag numbers start at 1, so "b1" maps to buttons[0].
  kest_command_button* b = buttons[size_t(*n - 1)];
  const hint_definition d = read_hint(payload);
  // An undefined hint blanks, disables and unlights its button. Either way the column is laid out
  // again, because the enabled flags decide which buttons get places.
  if (d.defined()) {
    b->configure(d.label, d.command, true);
    b->set_lit(true);
  } else {
    b->configure("", "", false);
    b->set_lit(false);
  }
  layout_group();
}

void kest_hint_buttons::clear_hints() {
  for (auto* b : buttons) b->clear_button();
  layout_group();
}

void kest_hint_buttons::reset_hints() {
  for (auto* b : buttons) b->configure("", "", false);
  layout_group();
}

void kest_hint_buttons::offline_hints() {
  // Only the first and twelfth slots are filled. Nothing is laid out here, so the new buttons
  // appear only at the next layout_group.
  buttons[0]->configure("Connect", "connect", true);
  buttons[0]->set_lit(true);
  buttons[11]->configure("Quit", "quit", true);
  buttons[11]->set_lit(true);
}

void kest_hint_buttons::flash_hints() {
  for (auto* b : buttons) b->flash();
}

// ---- function keys -------------------------------------------------------------------

namespace {

// Shared by all keys, made by the first.
wxFont& key_label_font() {
  static wxFont font(wxFontInfo(6).Family(wxFONTFAMILY_TELETYPE));
  return font;
}
wxFont& description_font() {
  static wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
  return font;
}

}  // namespace

kest_fkey_button::kest_fkey_button(wxWindow* parent, int number, const button_hooks& hooks)
    : kest_image_button(parent, number, sink_of(hooks)), hooks_(hooks), number_(number) {
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Undefined keys still send: the server may know them without saying.
    if (hooks_.logged_in && hooks_.logged_in() && hooks_.send) hooks_.send(fkey_command(number_), false);
    finish_click(hooks_, this);
  });
  // The key starts undefined with no description, which also paints its first images.
  define_key(std::nullopt, false);
}

void kest_fkey_button::define_key(std::optional<std::string_view> description, bool defined) {
  // An absent description is stored as empty, and a present one is capped at max_button_text
  // bytes. Wrapping is redone before painting because painting reads lines_.
  description_.assign(description ? description->substr(0, max_button_text) : std::string_view{});
  defined_ = defined;
  wrap();
  rebuild_key_images();
}

// The description and its wrapping are kept; only the painting changes.
void kest_fkey_button::set_defined(bool on) {
  defined_ = on;
  rebuild_key_images();
}

// Wrapping depends on width, so every layout rewraps and repaints.
void kest_fkey_button::layout(bool) {
  wrap();
  rebuild_key_images();
}

void kest_fkey_button::wrap() {
  // A 1 x 1 scratch bitmap provides a memory DC, so the description can be measured in its font
  // outside of painting.
  wxBitmap scratch(1, 1, 24);
  wxMemoryDC dc(scratch);
  dc.SetFont(description_font());
  lines_ = wrap_description(description_, std::max(GetSize().x, 1), measure_with(dc));
}

// Each face shows the key label at (2, 2) in white 6-point text. A defined key adds up to two
// description lines below it, starting at the label height kh. An empty first line is measured as
// "X" so that th still holds a line height.
void kest_fkey_button::rebuild_key_images() {
  const wxSize size = GetSize();
  const int w = std::max(size.x, 1), h = std::max(size.y, 1);
  const button_theme& theme = current_button_theme();
  const auto styles = fkey_button_styles(defined_);
  const auto made = paint_button_images(w, h, theme, styles, [&](wxDC& dc, const button_image_style& s) {
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(key_label_font());
    dc.SetTextForeground(*wxWHITE);
    const std::string key = fkey_label(number_);
    dc.DrawText(key, 2, 2);
    const int kh = dc.GetTextExtent(key).y;
    if (defined_) {
      dc.SetFont(description_font());
      dc.SetTextForeground(to_wx(theme.slots[size_t(s.text_slot)]));
      const wxString line1 = latin1(lines_.line1);
      wxCoord tw = 0, th = 0, descent = 0;
      dc.GetTextExtent(line1.empty() ? wxString("X") : line1, &tw, &th, &descent);
      dc.DrawText(line1, 2, kh);
      // Fonts with generous line spacing would push the second line's
      // baseline into the bottom bevel; it moves up just enough to sit above.
      const int line2_y = std::min<int>(kh + th - 2, h - 3 - (th - descent));
      dc.DrawText(latin1(lines_.line2), 2, line2_y);
    }
  });
  set_pressed_image(made[size_t(button_image::pressed)]);
  set_pressed_hover_image(made[size_t(button_image::pressed_hover)]);
  set_normal_image(made[size_t(button_image::normal)]);
  set_hover_image(made[size_t(button_image::hover)]);
  set_disabled_image(made[size_t(button_image::disabled)]);
}

kest_fkey_manager::kest_fkey_manager(wxWindow* frame, button_hooks hooks)
    : kest_transparent_window(frame), hooks_(std::move(hooks)) {
  // Keys are numbered from 1 and stored at index number - 1.
  for (int i = 0; i < fkey_count; ++i) keys[size_t(i)] = new kest_fkey_button(frame, i + 1, hooks_);
}

void kest_fkey_manager::show_group(bool on) {
  for (auto* k : keys) k->Show(on);
}

void kest_fkey_manager::layout_group() {
  // fkey_positions gives one place per key from the group's origin and height.
  const auto places = fkey_positions(x, y, height);
  for (size_t i = 0; i < keys.size(); ++i) keys[i]->place_panel(places[i].x, places[i].y, places[i].width, places[i].height);
}

void kest_fkey_manager::refresh_group() {
  for (auto* k : keys) k->rebuild_key_images();
}

void kest_fkey_manager::set_keys_defined(bool on) {
  for (auto* k : keys) k->set_defined(on);
}

void kest_fkey_manager::define_fkey(std::string_view tag_name, std::string_view payload) {
  const auto n = fkey_tag_number(tag_name);
  if (!n) return;
  kest_fkey_button* k = keys[size_t(*n - 1)];
  // A payload that read_fkey yields nothing for clears the key back to undefined.
  if (const auto d = read_fkey(payload)) k->define_key(*d, true);
  else k->clear_key();
}

/*
 * Builds the table of setting rows once, by expanding the settings list with small helpers that
 * turn each entry's accepted values, reset rule, effect and menu description into a setting_row,
 * then answers lookups over that table. setting_rows keeps the table in a function-local static
 * that is built on the first call and never changed afterwards, so the row and choice pointers the
 * lookups hand out stay valid. The lookups by field, by menu id and by menu run each scan the rows
 * linearly. accepted_values::apply is what a loaded value passes through, and default_value reads
 * the field from a default-constructed profile.
 */
#include "config/settings_table.h"

#include <algorithm>
#include <limits>

#include "config/setting_menu_ids.h"
#include "config/themes.h"

namespace {

constexpr accepted_values on_off{accepts::switch_bit};
constexpr accepted_values any_number{accepts::anything};
constexpr accepted_values within(int32_t low, int32_t high) { return {accepts::range_else_default, low, high}; }
constexpr accepted_values within_else_zero(int32_t low, int32_t high) { return {accepts::range_else_zero, low, high}; }
constexpr accepted_values clamped(int32_t low, int32_t high) { return {accepts::range_clamped, low, high}; }

constexpr on_reset reset = on_reset::back_to_default;
constexpr on_reset kept = on_reset::kept;

using fx = setting_effect;

setting_menu no_menu() { return {}; }

setting_menu check(menu_run run, int order, int id, std::string_view label) {
  return {menu_kind::check, run, order, label, id, {}};
}

setting_menu submenu(menu_kind kind, menu_run run, int order, std::string_view title,
                     std::vector<menu_choice> choices) {
  return {kind, run, order, title, 0, std::move(choices)};
}

// The theme menus: one item per listed choice, ids counted from the first.
std::vector<menu_choice> numbered(std::span<const theme_choice> list, int first_id) {
  std::vector<menu_choice> out;
  // Ids count up from first_id by the number of items already pushed, so with the nine colour
  // choices and id_button_first 12387 the items get 12387 to 12395 in menu order.
  for (const theme_choice& c : list) out.push_back({first_id + int(out.size()), c.label, c.value});
  return out;
}

// The "Font Colors" items by palette number; their ids do not follow the
// menu order.
int font_colour_item(int value) {
  switch (value) {
    case 1: return id_font_bright;
    case 2: return id_font_zmud;
    case 3: return id_font_gmud;
    default: return id_font_default;
  }
}

std::vector<menu_choice> font_colour_items() {
  std::vector<menu_choice> out;
  for (const theme_choice& c : font_colour_choices()) out.push_back({font_colour_item(c.value), c.label, c.value});
  return out;
}

// "Character Set": the values are text_charset's numbers.
std::vector<menu_choice> charset_items() {
  return {{id_charset_first, "Automatic (UTF-8 or Latin-1)", 0},
          {id_charset_first + 1, "UTF-8", 1},
          {id_charset_first + 2, "Latin-1", 2}};
}

std::vector<setting_row> make_rows() {
  using mr = menu_run;
  // Rows that write within(0, most) therefore accept any non-negative number.
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  // Each list entry becomes {"name", &profile::name, accepted, reset, effect, menu}; the macro
  // drops the default, which default_value reads from profile instead.
  return {
#define VARNHOLM_SETTING(key, default_value, ...) {#key, &profile::key, __VA_ARGS__},
#include "config/settings_list.h"
#undef VARNHOLM_SETTING
  };
}

}  // namespace

int32_t accepted_values::apply(int32_t v, int32_t default_value) const {
  switch (rule) {
    // A switch keeps only its lowest bit: 2 becomes 0 and 3 becomes 1.
    case accepts::switch_bit: return v & 1;
    // With font_size, within(2, 150) and default 10, a loaded 200 becomes 10.
    case accepts::range_else_default: return v < low || v > high ? default_value : v;
    case accepts::range_else_zero: return v < low || v > high ? 0 : v;
    // With current_layout, clamped(0, 2), a loaded 7 becomes 2 and -3 becomes 0.
    case accepts::range_clamped: return std::clamp(v, low, high);
    case accepts::anything: return v;
  }
  return v;
}

int32_t setting_row::default_value() const {
  // Built once on first call; every row reads its field from this same profile.
  static const profile defaults;
  return defaults.*field;
}

std::span<const setting_row> setting_rows() {
  static const std::vector<setting_row> rows = make_rows();
  return rows;
}

const setting_row* setting_row_for(int32_t profile::*field) {
  for (const setting_row& r : setting_rows())
    if (r.field == field) return &r;
  return nullptr;
}

const setting_row* setting_row_for_menu_id(int id, const menu_choice** choice) {
  if (choice) *choice = nullptr;
  for (const setting_row& r : setting_rows()) {
    // The kind test keeps submenu rows and rows without a menu, whose id is 0, from matching an id
    // of 0.
    if (r.menu.kind == menu_kind::check && r.menu.id == id) return &r;
    for (const menu_choice& c : r.menu.choices) {
      if (c.id != id) continue;
      // The choice is set only for a submenu match; for a check item it stays null.
      if (choice) *choice = &c;
      return &r;
    }
  }
  return nullptr;
}

std::vector<const setting_row*> setting_rows_in(menu_run run) {
  std::vector<const setting_row*> out;
  for (const setting_row& r : setting_rows())
    if (r.menu.kind != menu_kind::none && r.menu.run == run) out.push_back(&r);
  // The stable sort keeps list order among rows that share an order number.
  std::stable_sort(out.begin(), out.end(),
                   [](const setting_row* a, const setting_row* b) { return a->menu.order < b->menu.order; });
  return out;
}

setting_effect effect_of(int32_t profile::*field) {
  const setting_row* r = setting_row_for(field);
  // A field without a row has no effect.
  return r ? r->effect : setting_effect::none;
}

/*
 * Holds the nine button themes and nine background palettes as constant tables indexed in menu
 * order, and maps a stored colour number to a table index through the menu-order choice list. The
 * current selection lives in file-level pointers that painters read through current_button_theme
 * and current_background_palette. select_themes moves those pointers. select_high_contrast only
 * sets a flag that makes both getters return the fixed high-contrast theme and black palette; the
 * pointers are left alone, so turning the flag off brings back the earlier choice. Numbers that no
 * menu entry carries fall back to the Blue entry.
 */
#include "config/themes.h"

namespace {

// Each of the 26 numbers passes through rgb in the slot order button_theme documents; being
// constexpr, the tables below are filled at compile time.
constexpr button_theme theme(const std::array<uint32_t, button_theme::slot_count>& v) {
  button_theme t{};
  for (int i = 0; i < button_theme::slot_count; ++i) t.slots[size_t(i)] = rgb(v[size_t(i)]);
  return t;
}

constexpr background_palette palette(uint32_t c1, uint32_t c2, uint32_t c3) {
  return background_palette{{rgb(c1), rgb(c2), rgb(c3)}};
}

// All tables in menu order. Each theme: panel border, separator line, then
// border, fill and text of lit, lit hover, unlit, unlit hover, pressed,
// toggle pressed, toggle pressed hover and disabled buttons.
constexpr int table_size = 9;
// Blue's position in colours_in_menu_order (Red 0 through Blue 6), used as the fallback for
// unlisted numbers.
constexpr int blue_index = 6;

// The stored number differs from the position: Yellow is stored as 0 but sits at index 2. Both
// colour tables use this position as their index.
constexpr theme_choice colours_in_menu_order[table_size] = {
    {"Red", 2}, {"Brown", 40}, {"Yellow", 0}, {"YGreen", 50}, {"Green", 60},
    {"Cyan", 70}, {"Blue", 1}, {"Purple", 80}, {"Grey", 90},
};

// Entry i here must match entry i of colours_in_menu_order; reordering one table alone changes
// which theme a stored number picks.
constexpr button_theme button_themes[table_size] = {
    // Red
    theme({0xC00000, 0xC00000,
           0xFFC000, 0x500000, 0xFFFFFF,
           0x606060, 0x400000, 0xFFFFFF,
           0x806000, 0x300000, 0xFFFFFF,
           0x808080, 0x400000, 0xFFFFFF,
           0x404040, 0x300000, 0xC0C0C0,
           0x808080, 0x300000, 0xFFFFFF,
           0x606060, 0x200000, 0xFFFFFF,
           0x303030, 0x200000, 0x606060}),
    // Brown
    theme({0xA06040, 0xA06040,
           0xA06040, 0x503020, 0xFFFFFF,
           0x606060, 0x403020, 0xFFFFFF,
           0x806040, 0x302010, 0xFFFFFF,
           0x808080, 0x403020, 0xFFFFFF,
           0x404040, 0x302010, 0xC0C0C0,
           0x808080, 0x302010, 0xFFFFFF,
           0x606060, 0x201810, 0xFFFFFF,
           0x303030, 0x201810, 0x606060}),
    // Yellow
    theme({0xC0C000, 0xC0C000,
           0xFFFF00, 0x606060, 0xFFFFFF,
           0xC0C000, 0x404040, 0xFFFFFF,
           0xC0C000, 0x303030, 0xFFFFFF,
           0xFFFF00, 0x404040, 0xFFFFFF,
           0x808000, 0x303030, 0xC0C0C0,
           0xFFFF00, 0x303030, 0xFFFFFF,
           0xC0C000, 0x202020, 0xFFFFFF,
           0x606030, 0x202020, 0x606060}),
    // YGreen
    theme({0x90C000, 0x90C000,
           0xC0FF00, 0x486000, 0xFFFFFF,
           0x90C000, 0x304000, 0xFFFFFF,
           0x90C000, 0x203000, 0xFFFFFF,
           0xC0FF00, 0x304000, 0xFFFFFF,
           0x608000, 0x203000, 0xC0C0C0,
           0xC0FF00, 0x203000, 0xFFFFFF,
           0x90C000, 0x102000, 0xFFFFFF,
           0x486030, 0x102000, 0x606060}),
    // Green
    theme({0x00C000, 0x00C000,
           0x80FF80, 0x005000, 0xFFFFFF,
           0x306030, 0x004000, 0xFFFFFF,
           0x008000, 0x003000, 0xFFFFFF,
           0x408040, 0x004000, 0xFFFFFF,
           0x204020, 0x003000, 0xC0C0C0,
           0x408040, 0x003000, 0xFFFFFF,
           0x306030, 0x002000, 0xFFFFFF,
           0x183018, 0x002000, 0x606060}),
    // Cyan
    theme({0x3090C0, 0x3090C0,
           0x40C0FF, 0x004050, 0xFFFFFF,
           0x3090C0, 0x003040, 0xFFFFFF,
           0x206080, 0x002030, 0xFFFFFF,
           0x40C0FF, 0x003040, 0xFFFFFF,
           0x006080, 0x002030, 0xC0C0C0,
           0x00C0FF, 0x002030, 0xFFFFFF,
           0x0090C0, 0x001820, 0xFFFFFF,
           0x184860, 0x001820, 0x606060}),
    // Blue
    theme({0x3030C0, 0x3030C0,
           0x4040FF, 0x000050, 0xFFFF00,
           0x3030C0, 0x000040, 0xFFFF00,
           0x202080, 0x000030, 0xFFFF00,
           0x4040FF, 0x000040, 0xFFFF00,
           0x000080, 0x000030, 0xC0C0C0,
           0x0000FF, 0x000030, 0xFFFF00,
           0x0000C0, 0x000020, 0xFFFF00,
           0x181860, 0x000020, 0x606060}),
    // Purple
    theme({0xC060C0, 0xC060C0,
           0xFFC0FF, 0x500050, 0xFFFFFF,
           0x603060, 0x400040, 0xFFFFFF,
           0x804080, 0x300030, 0xFFFFFF,
           0x804080, 0x400040, 0xFFFFFF,
           0x402040, 0x300030, 0xC0C0C0,
           0x804080, 0x300030, 0xFFFFFF,
           0x603060, 0x200020, 0xFFFFFF,
           0x301830, 0x200020, 0x606060}),
    // Grey
    theme({0xC0C0C0, 0xC0C0C0,
           0xC0C0C0, 0x505050, 0xFFFFFF,
           0x808080, 0x404040, 0xFFFFFF,
           0x606060, 0x303030, 0xFFFFFF,
           0x808080, 0x404040, 0xFFFFFF,
           0x404040, 0x202020, 0xC0C0C0,
           0x808080, 0x303030, 0xFFFFFF,
           0x606060, 0x202020, 0xFFFFFF,
           0x404040, 0x202020, 0x606060}),
};

// Indexed the same way as button_themes, by the position in colours_in_menu_order.
constexpr background_palette background_palettes[table_size] = {
    palette(0x500000, 0x380000, 0x200000),  // Red
    palette(0x502010, 0x381810, 0x201008),  // Brown
    palette(0x505000, 0x383800, 0x202000),  // Yellow
    palette(0x305000, 0x203800, 0x102000),  // YGreen
    palette(0x005000, 0x003000, 0x002000),  // Green
    palette(0x003850, 0x002840, 0x001830),  // Cyan
    palette(0x000060, 0x000040, 0x000020),  // Blue
    palette(0x500050, 0x380038, 0x200020),  // Purple
    palette(0x404040, 0x202020, 0x101010),  // Grey
};

// Each value equals its position, matching the range 0 to 4 that theme_bg_setting accepts.
constexpr theme_choice style_choices[] = {
    {"None", 0}, {"Solid", 1}, {"Maze1", 2}, {"Maze2", 3}, {"Bubbles", 4},
};

// The menu order differs from the numbers: Bright is 1 but listed last. This is why
// settings_table's font_colour_item maps each number to its own menu id.
constexpr theme_choice font_choices[] = {
    {"Default", 0}, {"ZMud Font Colors", 2}, {"GMud Font Colors", 3}, {"Bright Font Colors", 1},
};

// -1 for a number no menu item carries.
int listed_index(int value) {
  // A linear search over the nine entries: 70 gives index 5 (Cyan).
  for (int i = 0; i < table_size; ++i)
    if (colours_in_menu_order[i].value == value) return i;
  return -1;
}

int table_index(int value) {
  const int i = listed_index(value);
  // An unlisted number such as 45 gives 6, Blue; 0 gives 2, Yellow.
  return i < 0 ? blue_index : i;
}

// For low vision: black fills, white and yellow text, borders that stand
// out from everything around them.
constexpr button_theme high_contrast_buttons =
    theme({0xFFFF00, 0xFFFFFF,
           0xFFFFFF, 0x000000, 0xFFFF00,
           0xFFFF00, 0x202020, 0xFFFF00,
           0xFFFFFF, 0x000000, 0xFFFFFF,
           0xFFFF00, 0x202020, 0xFFFFFF,
           0xFFFF00, 0x404000, 0xFFFFFF,
           0xFFFF00, 0x404000, 0xFFFF00,
           0xFFFF00, 0x505000, 0xFFFF00,
           0x808080, 0x000000, 0xA0A0A0});
constexpr background_palette high_contrast_background = palette(0x000000, 0x000000, 0x000000);

// These equal what select_themes(0, 70) gives, which are the profile defaults: 0 is Yellow at
// index 2 and 70 is Cyan at index 5.
const button_theme* selected_buttons = &button_themes[2];          // Yellow
const background_palette* selected_background = &background_palettes[5];  // Cyan
// Off until select_high_contrast(true); the getters test it on every call.
bool high_contrast = false;

}  // namespace

// Spans over static arrays, so they stay valid for the program's whole run.
std::span<const theme_choice> colour_choices() { return colours_in_menu_order; }
std::span<const theme_choice> background_style_choices() { return style_choices; }
std::span<const theme_choice> font_colour_choices() { return font_choices; }

bool is_listed_colour(int value) { return listed_index(value) >= 0; }

// The index is always within the table, because table_index falls back to Blue.
const button_theme& button_theme_for(int value) { return button_themes[table_index(value)]; }
const background_palette& background_palette_for(int value) { return background_palettes[table_index(value)]; }

// Stores addresses inside the constant tables, so the pointers never dangle. The high-contrast
// flag is neither read nor changed here.
void select_themes(int button_value, int background_value) {
  selected_buttons = &button_theme_for(button_value);
  selected_background = &background_palette_for(background_value);
}

void select_high_contrast(bool on) { high_contrast = on; }
bool high_contrast_selected() { return high_contrast; }
const button_theme& high_contrast_button_theme() { return high_contrast_buttons; }
const background_palette& high_contrast_background_palette() { return high_contrast_background; }

// The flag is tested at each call, so a painter picks up a toggle at its next paint without any
// reselection.
const button_theme& current_button_theme() { return high_contrast ? high_contrast_buttons : *selected_buttons; }
const background_palette& current_background_palette() {
  return high_contrast ? high_contrast_background : *selected_background;
}

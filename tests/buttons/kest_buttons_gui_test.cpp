// The drawn buttons and the three button groups on real wx windows in a bare
// frame: images from the theme, mouse presses through the toolkit's UI
// simulator, the flash, and the tags that define hint and function keys.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "buttons/kest_button_groups.h"
#include "config/themes.h"
#include "gui/gui_support.h"

namespace {

// Converts the whole bitmap to an image on every call and returns its RGB at (x, y), ignoring
// alpha. x and y must lie inside the bitmap.
wxColour pixel_of(const wxBitmap& b, int x, int y) {
  const wxImage image = b.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxColour wx_of(rgb c) { return wxColour(c.red(), c.green(), c.blue()); }

// Serves as the click-sound sink so that tests can count one sound per press.
struct counting_clicks : click_sink {
  void play_click() override { ++count; }
  int count = 0;
};

// Gives each test a fresh, shown frame. Its hooks record each command with its echo flag instead
// of sending it, answer the login question from logged_in, and count after-click calls. Buttons
// made with new are children of the frame and are destroyed with it in TearDown.
class button_test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new ticking_frame("buttons", wxSize(600, 500));
    frame->Show();
    hooks.send = [this](std::string_view command, bool echo) { sent.push_back({std::string(command), echo}); };
    hooks.logged_in = [this] { return logged_in; };
    hooks.after_click = [this](wxWindow*) { ++after_clicks; };
    hooks.clicks = &clicks;
    // Waits until the frame is on screen, because the simulated mouse presses that follow need
    // real windows under the pointer.
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override {
    EXPECT_TRUE(destroy_and_wait(frame));
  }
  // Presses the left button over the middle of a window and lets go there.
  void press_and_release(wxWindow* w) { click_at(w); }

  struct sent_line {
    std::string command;
    bool echo;
    bool operator==(const sent_line&) const = default;
  };
  ticking_frame* frame = nullptr;
  button_hooks hooks;
  counting_clicks clicks;
  std::vector<sent_line> sent;
  bool logged_in = false;
  int after_clicks = 0;
};

}  // namespace

TEST_F(button_test, FaceBevelFromTheFill) {
  const button_theme& theme = current_button_theme();
  kest_command_button* b = new kest_command_button(frame, hooks);
  b->place_panel(10, 10, 97, 26);
  b->configure("", "look", true);
  const wxBitmap& normal = b->image(button_image::normal);
  ASSERT_TRUE(normal.IsOk());
  // On the 97 by 26 button, the middle gives the fill. x 1 and y 1 give the light edge of a raised
  // bevel, and x 96 and y 25, the last column and row, give the dark edge.
  const rgb fill = theme.slots[3];
  EXPECT_EQ(pixel_of(normal, 48, 13), wx_of(fill)) << "the lit fill in the middle";
  EXPECT_EQ(pixel_of(normal, 1, 13), wx_of(bevel_for(fill).light)) << "raised: light on the left";
  EXPECT_EQ(pixel_of(normal, 48, 1), wx_of(bevel_for(fill).light)) << "and along the top";
  EXPECT_EQ(pixel_of(normal, 96, 13), wx_of(bevel_for(fill).dark)) << "dark on the right";
  EXPECT_EQ(pixel_of(normal, 48, 25), wx_of(bevel_for(fill).dark)) << "and along the bottom";
  const wxBitmap& pressed = b->image(button_image::pressed);
  // Pressed images draw from slot 15 and swap the bevel, so the left edge turns dark.
  EXPECT_EQ(pixel_of(pressed, 1, 13), wx_of(bevel_for(theme.slots[15]).dark)) << "sunken when pressed";
  const wxBitmap& hover = b->image(button_image::hover);
  EXPECT_EQ(pixel_of(hover, 0, 13), wx_of(theme.slots[5])) << "the hover outline";
  EXPECT_EQ(pixel_of(hover, 0, 0), *wxBLACK) << "with black corners";
  b->set_lit(false);
  // An unlit button uses slot 9 for its normal fill, as in the slot table.
  EXPECT_EQ(pixel_of(b->image(button_image::normal), 48, 13), wx_of(theme.slots[9])) << "unlit fill";
}

TEST_F(button_test, DisabledButtonNeitherClicksNorHighlights) {
  kest_command_button* b = new kest_command_button(frame, hooks);
  b->place_panel(20, 20, 97, 26);
  b->configure("Read the sign", "read sign", false);
  b->redraw_now();
  EXPECT_EQ(b->current_image(), button_image::disabled);
  // After redraw_now, the back buffer shows the disabled fill, slot 24, inside the bevel at x 48,
  // y 3.
  EXPECT_EQ(pixel_of(b->back_buffer(), 48, 3), wx_of(current_button_theme().slots[24])) << "the disabled fill";
  press_and_release(b);
  EXPECT_TRUE(sent.empty());
  // No command and no click sound: the press stops before any hook runs.
  EXPECT_EQ(clicks.count, 0);
  EXPECT_EQ(b->current_image(), button_image::disabled);
}

TEST_F(button_test, PressAndReleaseCountsOnceWithEcho) {
  kest_command_button* b = new kest_command_button(frame, hooks);
  b->place_panel(20, 20, 97, 26);
  b->configure("Read the sign", "read sign", true);
  press_and_release(b);
  EXPECT_EQ(sent, (std::vector<sent_line>{{"read sign", true}}));
  EXPECT_EQ(clicks.count, 1) << "one click sound per press";
  // The after-click hook runs once per click, and because the pointer stays over the button the
  // image ends on hover.
  EXPECT_EQ(after_clicks, 1);
  EXPECT_EQ(b->current_image(), button_image::hover);
}

TEST_F(button_test, LeavingWithTheButtonHeldShowsTheNormalImage) {
  kest_command_button* b = new kest_command_button(frame, hooks);
  b->place_panel(20, 20, 97, 26);
  b->configure("Enter the tower", "northeast", true);
  wxUIActionSimulator sim;
  ASSERT_TRUE(move_pointer(sim, b->ClientToScreen(wxPoint(40, 13))));
  ASSERT_TRUE(press_pointer(sim));
  ASSERT_TRUE(pump_until([&] { return b->current_image() == button_image::pressed_hover; }));
  // The command leaves at the press. Moving off while still held shows the normal image, and
  // releasing outside sends nothing more.
  EXPECT_EQ(sent.size(), 1u) << "the command goes at the press";
  sim.MouseMove(frame->ClientToScreen(wxPoint(400, 300)));
  EXPECT_TRUE(pump_until([&] { return b->current_image() == button_image::normal; }));
  ASSERT_TRUE(release_pointer(sim));
  EXPECT_EQ(sent.size(), 1u);
}

// A quick second press arrives as a double click; it is a press all the
// same, whichever mouse button makes it.
TEST_F(button_test, EverySecondPressOfADoublePressCounts) {
  // Each mouse button gets its own fresh toggle button at the same place. It is destroyed at the
  // end of its turn, so the next one is the only window there.
  for (const wxMouseButton which : {wxMOUSE_BTN_LEFT, wxMOUSE_BTN_MIDDLE, wxMOUSE_BTN_RIGHT}) {
    kest_button* b = new kest_button(frame, wxID_ANY);
    b->set_toggle_mode(true);
    b->place_panel(20, 20, 97, 26);
    b->set_label("who");
    int presses = 0;
    b->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++presses; });
    ASSERT_TRUE(display_caught_up()) << "the button is on screen before the pointer presses it";
    wxUIActionSimulator sim;
    ASSERT_TRUE(move_pointer(sim, b->ClientToScreen(wxPoint(40, 13))));
    sim.MouseDblClick(which);
    EXPECT_TRUE(pump_until([&] { return presses == 2; })) << "button " << int(which) << ": " << presses;
    EXPECT_EQ(b->current_image(), button_image::hover) << "toggled down and up again, button " << int(which);
    b->Destroy();
    ASSERT_TRUE(display_caught_up());
  }
}

TEST_F(button_test, FlashBlinksTheOutlineSixteenSteps) {
  kest_command_button* b = new kest_command_button(frame, hooks);
  b->place_panel(20, 20, 97, 26);
  b->configure("Look", "look", true);
  b->flash();
  std::vector<bool> white;
  // Counts down from 16. Row 0 at x 40 is the outline, white on odd steps and black on even ones,
  // and each tick_all of 200 moves on one step.
  for (int step = 16; step > 0; --step) {
    EXPECT_EQ(b->steps_left(), step);
    white.push_back(pixel_of(b->back_buffer(), 40, 0) == *wxWHITE);
    EXPECT_EQ(pixel_of(b->back_buffer(), 40, 0), step % 2 ? *wxWHITE : *wxBLACK) << step;
    frame->ticks().tick_all(200);
  }
  // Once the steps run out, the button leaves the tick list and row 0 matches the normal image
  // again.
  EXPECT_FALSE(b->flashing());
  EXPECT_FALSE(b->on_tick_list());
  EXPECT_EQ(pixel_of(b->back_buffer(), 40, 0), pixel_of(b->image(button_image::normal), 40, 0)) << "no outline left";
  b->flash();
  frame->ticks().tick_all(200);
  // Flashing again mid-flash restarts the count at 16 rather than adding to it.
  b->flash();
  EXPECT_EQ(b->steps_left(), 16) << "a second flash starts again";
}

TEST_F(button_test, HintTagsPlaceTheColumn) {
  kest_hint_buttons hints(frame, hooks);
  hints.place_group(10, 20, 97, 400);
  hints.define_hint("b1", "Read the sign\nread sign");
  hints.define_hint("b2", "Climb the ladder\nup");
  hints.define_hint("b5", "Wait an hour\nwait");
  // The positions follow hint_positions: 16 down to the first button, 33 per step and 16 more past
  // a skipped slot. -1 marks a hidden slot.
  const int ys[] = {20 + 16, 20 + 49, -1, -1, 20 + 98};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(hints.buttons[size_t(i)]->IsShown(), ys[i] >= 0) << i;
    if (ys[i] >= 0) {
      EXPECT_EQ(hints.buttons[size_t(i)]->GetPosition(), wxPoint(10, ys[i])) << i;
    }
  }
  EXPECT_EQ(hints.buttons[0]->label(), "Read the sign");
  // Ignored names change nothing; a label without a command empties b2.
  for (const char* ignored : {"b13", "b0", "b5t", "bf1"}) hints.define_hint(ignored, "X\nx");
  EXPECT_EQ(hints.buttons[4]->label(), "Wait an hour");
  hints.define_hint("b2", "Climb the ladder");
  EXPECT_FALSE(hints.buttons[1]->IsShown());
  // With b2 emptied, b5 follows b1 with a single gap: 36 + 33 + 16 = 85.
  EXPECT_EQ(hints.buttons[4]->GetPosition(), wxPoint(10, 20 + 16 + 33 + 16)) << "a second gap after the empty slots";
  press_and_release(hints.buttons[0]);
  EXPECT_EQ(sent, (std::vector<sent_line>{{"read sign", true}}));
  hints.clear_hints();
  for (auto* b : hints.buttons) EXPECT_FALSE(b->IsShown());
  hints.reset_hints();
  hints.offline_hints();
  hints.layout_group();
  EXPECT_EQ(hints.buttons[0]->label(), "Connect");
  EXPECT_EQ(hints.buttons[11]->command(), "quit");
  // The offline set shows Connect in slot 1 and quit in slot 12 at 85, which means no button is
  // shown between them.
  EXPECT_EQ(hints.buttons[11]->GetPosition(), wxPoint(10, 20 + 16 + 33 + 16));
}

TEST_F(button_test, CutHintLabelsShowTheWholeTextAsTooltip) {
  kest_hint_buttons hints(frame, hooks);
  hints.place_group(10, 20, 97, 400);
  const struct {
    const char* tag;
    const char* label;
    const char* tooltip;
  } cases[] = {
      {"Climb the ladder\nup", "Climb the ladder", "Climb the ladder"},
      {"Look\nlook", "Look", ""},
      {"Read the sign and the notes pinned under it\nread", "Read the sign and the notes pinned under it",
       "Read the sign and the notes pinned under it"},
  };
  // The label is always kept whole. The tooltip carries the full text only when the text does not
  // fit the 97-pixel button, as in the first and third cases.
  for (const auto& c : cases) {
    hints.define_hint("b1", c.tag);
    ASSERT_EQ(hints.buttons[0]->label(), c.label);
    EXPECT_EQ(hints.buttons[0]->GetToolTipText(), c.tooltip) << c.tag;
  }
  // A button made wide enough for its label loses the tooltip.
  auto* wide = new kest_button(frame, wxID_ANY);
  // The tooltip follows the width: it is set at 40 pixels and cleared again once the button is
  // resized to 300.
  wide->place_panel(0, 0, 40, 20);
  wide->set_label("inventory");
  EXPECT_EQ(wide->GetToolTipText(), "inventory");
  wide->place_panel(0, 0, 300, 20);
  EXPECT_EQ(wide->GetToolTipText(), "");
  // A tooltip the owner set is the owner's.
  auto* own = new kest_button(frame, wxID_ANY);
  // A tooltip set by the owner is left alone by set_label and place_panel.
  own->SetToolTip("mine");
  own->place_panel(0, 0, 200, 20);
  own->set_label("fits");
  EXPECT_EQ(own->GetToolTipText(), "mine");
}

TEST_F(button_test, DirsLightTheKeypadAndClicksWalk) {
  kest_direction_buttons dirs(frame, hooks);
  dirs.setup_directions();
  dirs.place_group(300, 10, 97, 130);
  dirs.show_group(true);
  // Before any dirs tag arrives, every keypad button is disabled.
  for (auto* b : dirs.buttons) EXPECT_TRUE(b->is_disabled());
  dirs.apply_dirs("on BD");
  const auto& table = direction_buttons();
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_FALSE(dirs.buttons[i]->is_disabled()) << table[i].label;
    const bool lit = table[i].label == "N" || table[i].label == "NE" || table[i].label == "SW" || table[i].label == "Out";
    EXPECT_EQ(dirs.buttons[i]->lit(), lit) << table[i].label;
  }
  // Button 3 sits 33 right and 33 down from the group origin at 300, 10.
  EXPECT_EQ(dirs.buttons[3]->GetPosition(), wxPoint(333, 43));
  press_and_release(dirs.buttons[3]);
  EXPECT_EQ(sent, (std::vector<sent_line>{{"north", true}}));
  dirs.apply_dirs("off");
  for (auto* b : dirs.buttons) EXPECT_TRUE(b->is_disabled());
}

TEST_F(button_test, FunctionKeysSendOnlyWhileLoggedIn) {
  kest_fkey_manager keys(frame, hooks);
  keys.place_group(10, 400, kest_fkey_manager::preferred_width(46), 46);
  keys.show_group(true);
  // Matches fkey_positions: 3 in from the group, 44 per key, and 41 square for a height of 46.
  EXPECT_EQ(keys.keys[1]->GetPosition(), wxPoint(10 + 47, 403));
  EXPECT_EQ(keys.keys[1]->GetSize(), wxSize(41, 41));
  press_and_release(keys.keys[1]);
  EXPECT_TRUE(sent.empty()) << "nothing before login";
  // When not logged in, nothing is sent, but the after-click hook still runs.
  EXPECT_EQ(after_clicks, 1);
  logged_in = true;
  keys.set_keys_defined(true);
  keys.define_fkey("bf2", "\nHeal yourself\nignored");
  EXPECT_EQ(keys.keys[1]->description(), "Heal yourself");
  EXPECT_TRUE(keys.keys[1]->defined());
  // Row 38 shows the fill, and a defined key uses the lit fill, slot 3.
  EXPECT_EQ(pixel_of(keys.keys[1]->image(button_image::normal), 20, 38), wx_of(current_button_theme().slots[3]));
  keys.define_fkey("bf2", "");
  EXPECT_FALSE(keys.keys[1]->defined());
  EXPECT_EQ(pixel_of(keys.keys[1]->image(button_image::normal), 20, 38), wx_of(current_button_theme().slots[24]))
      << "an emptied key shows the disabled fill";
  // "bf9" names no key, so key 2 stays undefined. A press on it still sends f02, without echo.
  keys.define_fkey("bf9", "Nothing");
  press_and_release(keys.keys[1]);
  EXPECT_EQ(sent, (std::vector<sent_line>{{"f02", false}})) << "still sends, without echo";
}

// The second description line stays clear of the bottom bevel whatever the
// platform's font line spacing: its letters are drawn above the bevel rows.
TEST_F(button_test, SecondDescriptionLineSitsAboveTheBottomBevel) {
  kest_fkey_manager keys(frame, hooks);
  keys.place_group(10, 400, kest_fkey_manager::preferred_width(46), 46);
  keys.show_group(true);
  keys.define_fkey("bf1", "Look around");
  ASSERT_FALSE(keys.keys[0]->lines().line2.empty());
  const wxImage image = keys.keys[0]->image(button_image::normal).ConvertToImage();
  // Slot 4 is taken as the text colour. The bottom two rows hold the bevel and must contain none
  // of it, while the lower half above them must.
  const wxColour text = wx_of(current_button_theme().slots[4]);
  auto text_pixels = [&](int from_row, int to_row) {
    int n = 0;
    for (int y = from_row; y < to_row; ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        n += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) == text;
    return n;
  };
  const int h = image.GetHeight();
  EXPECT_EQ(text_pixels(h - 2, h), 0) << "no letter in the bevel";
  EXPECT_GT(text_pixels(h / 2, h - 2), 10) << "the second line is drawn";
}

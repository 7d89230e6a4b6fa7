// Every switch changes the same way whichever road the change takes: a menu
// click, the server's "config" tag or a Control key in the input line must
// leave the same value, the same menu tick and an up-to-date layout.
#include <wx/menu.h>

#include <optional>

#include "app/menu_ids.h"
#include "automap/kest_automap.h"
#include "display/kest_ansi_display.h"
#include "gui/frame_fixture.h"
#include "buttons/kest_button_groups.h"
#include "input/kest_input_window.h"
#include "panels/kest_group_display.h"
#include "panels/kest_status_bar.h"
#include "panels/kest_status_display.h"

#include <vector>

namespace {

// Sends the menu command straight to the frame's handler, so the same code runs as for a real
// click without any menu being opened.
void click(kest_mw* frame, int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(e);
}

// A Control key as the editor receives it: the key-down stage for digits
// and letters, the character stage for control characters.
void press_control(kest_mw* frame, int code, bool shift, bool character) {
  // The press and the release both go through the editor's own handler. The release carries
  // neither Control nor Shift, as a real key-up after the modifiers were let go would.
  kest_line_edit* editor = frame->input()->editor;
  wxKeyEvent press(character ? wxEVT_CHAR : wxEVT_KEY_DOWN);
  press.m_keyCode = code;
  press.m_controlDown = true;
  press.m_shiftDown = shift;
  press.SetEventObject(editor);
  editor->GetEventHandler()->ProcessEvent(press);
  wxKeyEvent release(wxEVT_KEY_UP);
  release.m_keyCode = code;
  release.SetEventObject(editor);
  editor->GetEventHandler()->ProcessEvent(release);
}

// One Control key: its code, whether Shift is held, and which event stage press_control sends it
// in.
struct control_key {
  int code;
  bool shift;
  bool character;
};

// One road table entry. It holds a trace label, the profile member reached through a
// pointer-to-member, the menu item that toggles it, the tag word and the key. An empty keys means
// no key switches it.
struct switch_row {
  const char* key;
  int32_t profile::*field;
  int menu;
  const char* config_word;  // null: the server cannot switch it
  std::optional<control_key> keys;
};

// Rows run in order, and each starts from whatever value the row before left. Rows that share a
// field, such as the two automap rows, test a second key for the same switch.
const switch_row switch_rows[] = {
    {"hpbar_enable", &profile::hpbar_enable, id_hp_bar, "status_bar", control_key{'3', true, false}},
    {"hpbar_enable (Control P)", &profile::hpbar_enable, id_hp_bar, nullptr, control_key{16, false, true}},
    {"hint_button_enable", &profile::hint_button_enable, id_hint_buttons, "hint_buttons", std::nullopt},
    {"exp_display", &profile::exp_display, id_exp_bar, "exp_bar", control_key{'5', true, false}},
    {"popup_display", &profile::popup_display, id_popup_buttons, "popup_buttons", control_key{'8', true, false}},
    {"fkey_button_display", &profile::fkey_button_display, id_fkey_buttons, "fkey_buttons",
     control_key{'7', true, false}},
    {"direction_button_enable", &profile::direction_button_enable, id_direction_buttons, "direction_buttons",
     std::nullopt},
    {"enemy_hpbar_enable", &profile::enemy_hpbar_enable, id_enemy_bar, nullptr, control_key{'4', true, false}},
    {"mw_scrollbar_enable", &profile::mw_scrollbar_enable, id_main_scrollbar, nullptr, control_key{'9', true, false}},
    {"automap_display", &profile::automap_display, id_automap, "automap", control_key{'M', false, false}},
    {"automap_display (Control Shift 1)", &profile::automap_display, id_automap, nullptr,
     control_key{'1', true, false}},
    {"status_bar", &profile::status_bar, id_status_bar, nullptr, std::nullopt},
    {"sky_bar", &profile::sky_bar, id_sky_bar, nullptr, std::nullopt},
};

class settings_path : public frame_test {
 protected:
  // The value, the tick and the panels agree: laying out again moves
  // nothing, because the change already did.
  void expect_agreement(const switch_row& r, int32_t expected, const char* path) {
    // Each failure names the row and the road that produced it.
    SCOPED_TRACE(std::string(r.key) + " by " + path);
    EXPECT_EQ(frame->settings().*r.field, expected);
    EXPECT_EQ(frame->GetMenuBar()->IsChecked(r.menu), expected != 0);
    // The geometry is taken before layout_frame runs, so a second layout can be compared against
    // the state the change itself produced.
    const wxRect main = frame->main_window()->GetRect();
    const wxRect input = frame->input()->GetRect();
    const bool map_shown = frame->map().automap()->IsShown();
    // The status rows and the button bars too.
    std::vector<std::pair<wxRect, bool>> panels;
    // Takes the rectangle and visibility of the status panels and of the first button of each
    // button bar.
    auto snapshot = [&] {
      std::vector<std::pair<wxRect, bool>> out;
      for (wxWindow* w : std::initializer_list<wxWindow*>{
               frame->status().status_display(), frame->status().status_bar(), frame->status().status_bar()->sky_bar, frame->status().group_display(),
               frame->status().hint_buttons()->buttons[0], frame->status().direction_buttons()->buttons[0],
               frame->status().fkey_buttons()->keys[0]})
        out.emplace_back(w->GetRect(), w->IsShown());
      return out;
    };
    panels = snapshot();
    // If the change had left the layout stale, this call would move or show something and one of
    // the comparisons below would fail.
    frame->layout_frame();
    EXPECT_EQ(frame->main_window()->GetRect(), main);
    EXPECT_EQ(frame->input()->GetRect(), input);
    EXPECT_EQ(frame->map().automap()->IsShown(), map_shown);
    EXPECT_TRUE(snapshot() == panels) << "a panel moved or changed its visibility";
    // Only for the automap rows, the map's visibility must also match the new value, not just stay
    // put.
    if (r.field == &profile::automap_display) EXPECT_EQ(map_shown, expected != 0);
  }
};

}  // namespace

TEST_F(settings_path, EveryRoadLeavesTheSameValueTickAndLayout) {
  // Connected and logged in, so config tags from the server are taken.
  connect();
  log_in("Aldric");
  // A layout where the map takes room of its own, so showing it moves the
  // main window.
  click(frame, id_layout_left_top);
  for (const switch_row& r : switch_rows) {
    // The value the next road must leave is the opposite of the current one. For example, 0
    // becomes 1, and any nonzero value becomes 0.
    int32_t expected = frame->settings().*r.field ? 0 : 1;
    click(frame, r.menu);
    expect_agreement(r, expected, "menu");

    if (r.config_word) {
      expected = expected ? 0 : 1;
      // For the exp_display row with expected 1, this sends ";sconfig;exp_bar enable;econfig;".
      server.send(std::string(";sconfig;") + r.config_word + (expected ? " enable" : " disable") + ";econfig;");
      // The tag arrives over the socket, so events are pumped until the value flips rather than
      // checked at once.
      ASSERT_TRUE(pump_until([&] { return frame->settings().*r.field == expected; })) << r.key;
      expect_agreement(r, expected, "config tag");
    }
    if (r.keys) {
      expected = expected ? 0 : 1;
      // The key is handled synchronously, so the check can follow directly.
      press_control(frame, r.keys->code, r.keys->shift, r.keys->character);
      expect_agreement(r, expected, "key");
    }
    // And back by the menu, which must read the value the other roads left.
    expected = expected ? 0 : 1;
    click(frame, r.menu);
    // A menu that toggled its own cached tick instead of reading the value would fail here after a
    // config or key change.
    expect_agreement(r, expected, "menu again");
  }
}

TEST_F(settings_path, ServerSwitchLeavesNoStaleTick) {
  connect();
  log_in("Aldric");
  // This precondition makes the disable below a real change, so a stale tick would show.
  ASSERT_TRUE(frame->GetMenuBar()->IsChecked(id_hp_bar));
  // The table pairs the "status_bar" word with hpbar_enable, so this switches the HP bar.
  server.send(";sconfig;status_bar disable;econfig;");
  ASSERT_TRUE(pump_until([&] { return frame->settings().hpbar_enable == 0; }));
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(id_hp_bar));
  // The player's click now turns it back on, not off again.
  click(frame, id_hp_bar);
  EXPECT_EQ(frame->settings().hpbar_enable, 1);
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(id_hp_bar));
}

TEST_F(settings_path, MapSizeInputHeightAndDockingGoThroughTheSetters) {
  // A bare frame with no log-in; these switches need no session.
  open_frame(server.port());
  click(frame, id_layout_left_top);
  // The big map setting gives 15, and the Control '[' below takes it to 13. The model's cell size
  // and the window size follow each step.
  click(frame, id_big_map);
  EXPECT_EQ(frame->settings().automap_size, 15);
  EXPECT_EQ(frame->map().automap()->model.cell_size(), 15);
  press_control(frame, '[', false, false);
  EXPECT_EQ(frame->settings().automap_size, 13);
  EXPECT_EQ(frame->map().automap()->model.cell_size(), 13);
  EXPECT_EQ(frame->map().automap()->GetSize(), frame->map().automap()->own_size());
  const int input_height = frame->settings().input_height;
  // Control Shift ']' grows the stored input height by 12, and the input window's height follows.
  press_control(frame, ']', true, false);
  EXPECT_EQ(frame->settings().input_height, input_height + 12);
  EXPECT_EQ(frame->input()->GetSize().y, input_height + 12);
  const int docked = frame->settings().automap_docked;
  // After the click, the map sits in automap_frame exactly when docking was on before, that is,
  // when it is now off.
  click(frame, id_docked);
  EXPECT_EQ(frame->settings().automap_docked, docked ? 0 : 1);
  EXPECT_EQ(frame->GetMenuBar()->IsChecked(id_docked), docked == 0);
  EXPECT_EQ(frame->map().automap()->GetParent() == frame->map().automap_frame(), docked != 0);
}

TEST_F(settings_path, ConfigFlashBlinksTheMainAndInputWindowOutlines) {
  connect();
  log_in("Aldric");
  struct row {
    const char* payload;
    kest_embedded_window* panel;
  };
  // Each payload names the panel whose outline it should blink.
  const row rows[] = {{"main_window flash", frame->main_window()}, {"input_window flash", frame->input()}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.payload);
    auto top_edge = [&] {
      // Reads the pixel at x 5 on the top row of the panel as drawn on screen.
      const wxImage image = on_screen(r.panel);
      return wxColour(image.GetRed(5, 0), image.GetGreen(5, 0), image.GetBlue(5, 0));
    };
    EXPECT_EQ(top_edge(), *wxWHITE) << "white outline before";
    server.send(std::string(";sconfig;") + r.payload + ";econfig;");
    // The first moment flashing() reports true must already show the first step's colour.
    ASSERT_TRUE(pump_until([&] { return r.panel->flashing(); }));
    EXPECT_EQ(top_edge(), *wxBLACK) << "count 16: black";
    // One step later the outline is back to its resting colour, so the steps alternate.
    ASSERT_TRUE(pump_until([&] { return r.panel->steps_left() == 15; }));
    EXPECT_EQ(top_edge(), *wxWHITE) << "count 15: white";
  }
}

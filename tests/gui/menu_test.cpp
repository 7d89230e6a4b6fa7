// The menu bar: every label, id and mark against the settings, and the
// commands behind the items.
#include <wx/spinctrl.h>
#include <wx/datetime.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/menu_ids.h"
#include "config/key_value_store.h"
#include "config/settings_table.h"
#include "gui/frame_fixture.h"
#include "input/kest_input_window.h"

namespace {

// One expected item: the top-level menu title it sits under, even from inside a submenu, its id,
// its full label with & mnemonic and any tab-separated accelerator, and its kind.
struct item_case {
  const char* menu;
  int id;
  const char* label;
  wxItemKind kind;
};

// Every item with an id, menu by menu.
const item_case items[] = {
    {"&File", 12345, "&Connect", wxITEM_NORMAL},
    {"&File", 12346, "&Disconnect", wxITEM_NORMAL},
    {"&File", 12347, "&Save Logfile", wxITEM_NORMAL},
    {"&File", 12530, "&Log Session", wxITEM_CHECK},
    {"&File", 12532, "Log &Every Session", wxITEM_CHECK},
    {"&File", 12533, "Plain &Text", wxITEM_RADIO},
    {"&File", 12534, "&HTML", wxITEM_RADIO},
    {"&File", 12535, "&Timestamps in Logs", wxITEM_CHECK},
    {"&File", 12531, "Choose Log F&older...", wxITEM_NORMAL},
    {"&File", 12349, "C&lear Scrollback", wxITEM_NORMAL},
    {"&File", 12348, "E&xit", wxITEM_NORMAL},
    {"&Edit", 12510, "&Find...\tCtrl+F", wxITEM_NORMAL},
    {"&Edit", 12511, "Find &Next\tF3", wxITEM_NORMAL},
    {"&Edit", 12512, "Find &Previous\tShift+F3", wxITEM_NORMAL},
    {"&Preferences", 12350, "Embedded", wxITEM_RADIO},
    {"&Preferences", 12351, "Left Top", wxITEM_RADIO},
    {"&Preferences", 12352, "Left Bottom", wxITEM_RADIO},
    {"&Preferences", 12362, "Off", wxITEM_RADIO},
    {"&Preferences", 12364, "Vertical", wxITEM_RADIO},
    {"&Preferences", 12363, "Horizontal", wxITEM_RADIO},
    {"&Preferences", 12357, "&Status Bar", wxITEM_CHECK},
    {"&Preferences", 12358, "S&ky Bar", wxITEM_CHECK},
    {"&Preferences", 12359, "HP Bar", wxITEM_CHECK},
    {"&Preferences", 12361, "Enemy HP Bar", wxITEM_CHECK},
    {"&Preferences", 12360, "E&xp Bar", wxITEM_CHECK},
    {"&Preferences", 12367, "Show &Color Flash Events", wxITEM_CHECK},
    {"&Preferences", 12740, "Hi&gh Contrast", wxITEM_CHECK},
    {"&Preferences", 12365, "Tabbed &Channel Window", wxITEM_CHECK},
    {"&Preferences", 12366, "D&uplicate Channel Sends in Main Window", wxITEM_CHECK},
    {"&Preferences", 12353, "&Popup Buttons", wxITEM_CHECK},
    {"&Preferences", 12356, "&Function Key Buttons", wxITEM_CHECK},
    {"&Preferences", 12355, "&Direction Buttons", wxITEM_CHECK},
    {"&Preferences", 12354, "&Hint Buttons", wxITEM_CHECK},
    {"&Preferences", 12368, "Select &Last Command", wxITEM_CHECK},
    {"&Preferences", 12370, "&Enable Local Echo", wxITEM_CHECK},
    {"&Preferences", 12369, "Command Separator", wxITEM_CHECK},
    {"&Preferences", 12371, "Move Using &Number Pad", wxITEM_CHECK},
    {"&Preferences", 12610, "Let Scripts Reach the &System", wxITEM_CHECK},
    {"&Preferences", 12611, "&Aliases and Triggers...", wxITEM_NORMAL},
    {"&Preferences", 12372, "Main Scrollbar", wxITEM_CHECK},
    {"&Preferences", 12373, "Locking Scrollback", wxITEM_CHECK},
    {"&Preferences", 12513, "&Split Scrollback", wxITEM_CHECK},
    {"&Preferences", 12500, "Scrollback &Limit...", wxITEM_NORMAL},
    {"&Preferences", 12374, "Enable URL Linking", wxITEM_CHECK},
    {"&Preferences", 12376, "Enable Sounds", wxITEM_CHECK},
    {"&Preferences", 12377, "Use Default Preferences", wxITEM_NORMAL},
    {"&Preferences", 12650, "Screen &Reader Mode", wxITEM_CHECK},
    {"&Preferences", 12651, "Say &Window Names", wxITEM_CHECK},
    {"&Preferences", 12655, "&Never", wxITEM_CHECK},
    {"&Preferences", 12658, "50%", wxITEM_CHECK},
    {"&Preferences", 12652, "Say When a &Fight Starts and Ends", wxITEM_CHECK},
    {"&Preferences", 12653, "Say When a &Popup Window Opens", wxITEM_CHECK},
    {"&Preferences", 12654, "Say When the &Connection Drops and Returns", wxITEM_CHECK},
    {"&Preferences", 12660, "&Slow", wxITEM_CHECK},
    {"&Preferences", 12664, "Fas&test", wxITEM_CHECK},
    {"&Preferences", 12667, "&High", wxITEM_CHECK},
    {"&Preferences", 12670, "&Loud", wxITEM_CHECK},
    {"&Themes", 12387, "Red", wxITEM_CHECK},
    {"&Themes", 12395, "Grey", wxITEM_CHECK},
    {"&Themes", 12378, "Red", wxITEM_CHECK},
    {"&Themes", 12384, "Blue", wxITEM_CHECK},
    {"&Themes", 12396, "None", wxITEM_RADIO},
    {"&Themes", 12400, "Bubbles", wxITEM_RADIO},
    {"&Themes", 12401, "Default Color/Background", wxITEM_NORMAL},
    {"&Themes", 12402, "Default", wxITEM_RADIO},
    {"&Themes", 12403, "ZMud Font Colors", wxITEM_RADIO},
    {"&Themes", 12404, "GMud Font Colors", wxITEM_RADIO},
    {"&Themes", 12405, "Bright Font Colors", wxITEM_RADIO},
    {"&Themes", 12406, "Bigger Font", wxITEM_NORMAL},
    {"&Themes", 12407, "Smaller Font", wxITEM_NORMAL},
    {"&Themes", 12408, "Change &Font", wxITEM_NORMAL},
    {"&Themes", 12375, "Compact Font", wxITEM_CHECK},
    {"&Windows", 12461, "Not Connected", wxITEM_NORMAL},
    {"&Maps", 12409, "&Automap", wxITEM_CHECK},
    {"&Maps", 12410, "Docked Map", wxITEM_CHECK},
    {"&Maps", 12411, "Big Map", wxITEM_NORMAL},
    {"&Maps", 12412, "Medium Map", wxITEM_NORMAL},
    {"&Maps", 12413, "Small Map", wxITEM_NORMAL},
    {"&Maps", 12414, "Increase Map Size", wxITEM_NORMAL},
    {"&Maps", 12415, "Decrease Map Size", wxITEM_NORMAL},
    {"Online &Info", 12419, "Varnholm &Web Site", wxITEM_NORMAL},
    {"Online &Info", 12420, "Player &Forums", wxITEM_NORMAL},
    {"Online &Info", 12422, "&Help Search", wxITEM_NORMAL},
    {"Online &Info", 12426, "&Quests", wxITEM_NORMAL},
    {"Online &Info", 12425, "S&pells and Skills", wxITEM_NORMAL},
    {"Online &Info", 12424, "&Shops and Stores", wxITEM_NORMAL},
    {"Online &Info", 12428, "Game &Rules", wxITEM_NORMAL},
    {"Online &Info", 12429, "All &Commands", wxITEM_NORMAL},
    {"Online &Info", 12430, "S&ocials", wxITEM_NORMAL},
    {"Online &Info", 12431, "F.A.&Q.", wxITEM_NORMAL},
    {"Online &Info", 12432, "Recent &Changes", wxITEM_NORMAL},
    {"&Help", 12416, "&Keyboard Shortcuts", wxITEM_NORMAL},
    {"&Help", 12417, "&Basic Commands", wxITEM_NORMAL},
    {"&Help", 12418, "&More Commands", wxITEM_NORMAL},
    {"&Help", 12434, "&Check for Updates", wxITEM_NORMAL},
    {"&Help", 12433, "&About", wxITEM_NORMAL},
    {"&Vote", 12435, "Vote For All", wxITEM_NORMAL},
    {"&Vote", 12436, "Top Mud Sites", wxITEM_NORMAL},
    {"&Vote", 12437, "Mud Connector", wxITEM_NORMAL},
    {"&Vote", 12438, "Online Games Inn", wxITEM_NORMAL},
    {"&Vote", 12444, "Enable Voting Reminders", wxITEM_CHECK},
};

// Delivers a menu command straight to the frame's handler; the item's check is not toggled by
// this, so any mark seen afterwards was set by the frame.
void click(kest_mw* frame, int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(e);
}

// Addresses passed to record_url, in order; a global because the launcher hook is a plain function
// pointer and cannot capture.
std::vector<std::string> opened;
void record_url(const std::string& url) { opened.push_back(url); }

}  // namespace

TEST_F(frame_test, MenuBarHoldsEveryItemWithItsLabelIdAndKind) {
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  // Ten titles in bar order, including &Buttons, which has no row in items.
  const std::vector<std::string> titles = {"&File", "&Edit", "&Preferences", "&Themes", "&Windows", "&Buttons", "&Maps", "Online &Info", "&Help", "&Vote"};
  ASSERT_EQ(bar->GetMenuCount(), titles.size());
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
  for (const item_case& c : items) {
    wxMenu* menu = nullptr;
    // FindItem also searches submenus and reports through menu the menu that holds the item.
    wxMenuItem* item = bar->FindItem(c.id, &menu);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->GetItemLabel(), c.label) << c.id;
    EXPECT_EQ(item->GetKind(), c.kind) << c.id;
    // Climbs from a submenu to its top-level menu, the only kind the bar's indexes refer to.
    wxMenu* top = menu;
    while (top->GetParent()) top = top->GetParent();
    EXPECT_EQ(bar->GetMenuLabel(size_t(bar->FindMenu(bar->GetMenuLabelText(0)) >= 0 ? 0 : 0)), "&File");
    int index = -1;
    // Matches the top-level menu by pointer to get its position, since submenu titles such as
    // "Layout" are not bar titles.
    for (size_t m = 0; m < bar->GetMenuCount(); ++m)
      if (bar->GetMenu(m) == top) index = int(m);
    ASSERT_GE(index, 0) << c.id;
    EXPECT_EQ(bar->GetMenuLabel(size_t(index)), c.menu) << c.id;
  }
  // With the frame opened on a refused port there is no connection, and the not-connected item
  // stays disabled.
  EXPECT_FALSE(bar->IsEnabled(id_not_connected));
}

// The items of the menus that show settings, in the order the player sees
// them: "-" a separator, "Title>" a submenu followed by its items.
TEST_F(frame_test, SettingMenusKeepTheirOrder) {
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  auto listing = [](wxMenu* menu) {
    std::vector<std::string> out;
    // A generic lambda that takes itself as self so it can recurse; each submenu label gets ">"
    // and its items follow it flattened, so where a submenu ends is not recorded.
    auto walk = [&out](auto& self, wxMenu* m) -> void {
      for (wxMenuItem* item : m->GetMenuItems()) {
        if (item->IsSeparator()) {
          out.emplace_back("-");
        } else if (wxMenu* sub = item->GetSubMenu()) {
          // Labels keep their & mnemonics, which is why the expected lists include them.
          out.push_back(item->GetItemLabel().utf8_string() + ">");
          self(self, sub);
        } else {
          out.push_back(item->GetItemLabel().utf8_string());
        }
      }
    };
    walk(walk, menu);
    return out;
  };
  // Labels such as "&Normal" appear three times, once in each speech submenu that has one.
  const std::vector<std::string> preferences = {
      "Layout>", "Embedded", "Left Top", "Left Bottom", "Group Display>", "Off", "Vertical", "Horizontal",
      "&Status Bar", "S&ky Bar", "HP Bar", "Enemy HP Bar", "E&xp Bar", "Show &Color Flash Events",
      "Hi&gh Contrast", "-",
      "Tabbed &Channel Window", "D&uplicate Channel Sends in Main Window", "-", "&Popup Buttons",
      "&Function Key Buttons", "&Direction Buttons", "&Hint Buttons", "-", "Select &Last Command",
      "&Enable Local Echo", "Command Separator", "Move Using &Number Pad",
      "Let Scripts Reach the &System", "&Aliases and Triggers...", "-", "Main Scrollbar",
      "Locking Scrollback", "&Split Scrollback", "Scrollback &Limit...", "Enable URL Linking",
      "&Reconnect Automatically", "Connect Dialog at Start-up", "-", "Enable Sounds", "-",
      "Use Default Preferences", "-", "Screen &Reader Mode", "Spee&ch>", "Say &Window Names",
      "Warn When &Health Falls Below>", "&Never", "10%", "25%", "50%", "Say When a &Fight Starts and Ends",
      "Say When a &Popup Window Opens", "Say When the &Connection Drops and Returns", "Speech &Rate>", "&Slow",
      "&Normal", "&Fast", "F&aster", "Fas&test", "Speech &Pitch>", "&Low", "&Normal", "&High", "Speech &Volume>",
      "&Quiet", "&Normal", "&Loud"};
  // The same nine colour names, in this order, fill both the button and background colour
  // submenus.
  const std::vector<std::string> colours = {"Red", "Brown", "Yellow", "YGreen", "Green",
                                            "Cyan", "Blue", "Purple", "Grey"};
  std::vector<std::string> themes = {"Button Colors>"};
  themes.insert(themes.end(), colours.begin(), colours.end());
  themes.push_back("Background Colors>");
  themes.insert(themes.end(), colours.begin(), colours.end());
  for (const char* label : {"Background Styles>", "None", "Solid", "Maze1", "Maze2", "Bubbles",
                            "Default Color/Background", "-", "Font Colors>", "Default", "ZMud Font Colors",
                            "GMud Font Colors", "Bright Font Colors", "Bigger Font", "Smaller Font",
                            "Change &Font", "Compact Font", "Character Set>", "Automatic (UTF-8 or Latin-1)",
                            "UTF-8", "Latin-1"})
    themes.emplace_back(label);
  const std::vector<std::string> maps = {"&Online Maps", "-", "&Automap", "Docked Map", "-", "Big Map",
                                         "Medium Map", "Small Map", "-", "Increase Map Size", "Decrease Map Size"};
  // FindMenu is given titles without the & mnemonic.
  EXPECT_EQ(listing(bar->GetMenu(size_t(bar->FindMenu("Preferences")))), preferences);
  EXPECT_EQ(listing(bar->GetMenu(size_t(bar->FindMenu("Themes")))), themes);
  EXPECT_EQ(listing(bar->GetMenu(size_t(bar->FindMenu("Maps")))), maps);
}

TEST_F(frame_test, MarksFollowTheSettings) {
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  const profile& s = frame->prefs().settings();
  // These three compare against the loaded settings rather than fixed values.
  EXPECT_EQ(bar->IsChecked(id_hint_buttons), s.hint_button_enable != 0);
  EXPECT_EQ(bar->IsChecked(id_local_echo), s.local_echo != 0);
  EXPECT_EQ(bar->IsChecked(id_main_scrollbar), s.mw_scrollbar_enable != 0);
  EXPECT_TRUE(bar->IsChecked(id_layout_left_bottom)) << "Left Bottom is the default layout";
  EXPECT_TRUE(bar->IsChecked(id_group_vertical)) << "vertical group display";
  // Colour items follow menu order from id_button_first, so +2 is Yellow; stored theme numbers
  // follow another order: Yellow 0, Blue 1, Red 2, Purple 80 in these tests.
  EXPECT_TRUE(bar->IsChecked(id_button_first + 2)) << "Yellow buttons (0)";
  // +5 is Cyan, stored as 70.
  EXPECT_TRUE(bar->IsChecked(id_background_first + 5)) << "Cyan background (70)";
  // Styles run None, Solid, Maze1, Maze2 from id_style_first, so +3 is Maze2.
  EXPECT_TRUE(bar->IsChecked(id_style_first + 3)) << "Maze2";
  EXPECT_TRUE(bar->IsChecked(id_font_default)) << "default font colours";
}

TEST_F(frame_test, TogglesChangeSettingAndMark) {
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  struct toggle_case {
    int id;
    // Pointer to an int32_t member, so one loop can read and check any toggled field.
    int32_t profile::*field;
  };
  const toggle_case cases[] = {
      {12357, &profile::status_bar},     {12359, &profile::hpbar_enable},  {12354, &profile::hint_button_enable},
      {12370, &profile::local_echo},     {12373, &profile::locking_scrollback_enable},
      {12374, &profile::url_hotlinking}, {12372, &profile::mw_scrollbar_enable},
  };
  for (const auto& c : cases) {
    const int32_t before = frame->settings().*c.field;
    click(frame, c.id);
    // A click turns 0 into 1 and any non-zero value into 0.
    EXPECT_EQ(frame->settings().*c.field, before ? 0 : 1) << c.id;
    EXPECT_EQ(bar->IsChecked(c.id), before == 0) << c.id;
  }
  // Each of these was flipped once above; the display changes here require both to have started
  // on.
  EXPECT_FALSE(frame->main_window()->text->url_hotlinking());
  EXPECT_FALSE(frame->main_window()->scroll_bar->IsShown());
  click(frame, id_layout_left_top);
  EXPECT_EQ(frame->settings().current_layout, 1);
  EXPECT_TRUE(bar->IsChecked(id_layout_left_top));
  // Purple is the eighth colour item and is stored as theme 80.
  click(frame, id_button_first + 7);  // Purple buttons
  EXPECT_EQ(frame->settings().current_theme, 80);
}

// Every item that shows a setting reaches its setter exactly once: an item
// no handler hears does nothing, and one heard twice flips its check back.
TEST_F(frame_test, EverySettingItemChangesItsSettingOnce) {
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  // One row per setting from the settings table, carrying the field and how its menu shows it.
  for (const setting_row& row : setting_rows()) {
    if (row.menu.kind == menu_kind::check) {
      ASSERT_NE(bar->FindItem(row.menu.id), nullptr) << row.key;
      const int32_t before = frame->settings().*row.field;
      click(frame, row.menu.id);
      // Compares truth values, so a check setting stored as any non-zero value still counts as on.
      EXPECT_EQ(frame->settings().*row.field != 0, before == 0) << row.key;
      click(frame, row.menu.id);  // back, so the next rows start from the defaults
    }
    // Each choice is clicked and must store its own value; choices are not set back, so the last
    // one clicked stays in effect for later rows.
    for (const menu_choice& c : row.menu.choices) {
      ASSERT_NE(bar->FindItem(c.id), nullptr) << row.key << " " << c.id;
      click(frame, c.id);
      EXPECT_EQ(frame->settings().*row.field, c.value) << row.key << " " << c.id;
    }
  }
}

TEST_F(frame_test, AutomapOffDisablesTheMapSizeItemsAndDockingSwitchesItOn) {
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  // This click leaves automap_display at 0 and greys the five map size items.
  click(frame, id_automap);
  EXPECT_EQ(frame->settings().automap_display, 0);
  for (int id : {12411, 12412, 12413, 12414, 12415}) EXPECT_FALSE(bar->IsEnabled(id)) << id;
  const int32_t docked = frame->settings().automap_docked;
  // Docking flips automap_docked and also turns the automap back on, which enables the size items
  // again.
  click(frame, id_docked);
  EXPECT_EQ(frame->settings().automap_display, 1);
  EXPECT_EQ(frame->settings().automap_docked, docked ? 0 : 1);
  for (int id : {12411, 12412, 12413, 12414, 12415}) EXPECT_TRUE(bar->IsEnabled(id)) << id;
}

TEST_F(frame_test, FontColoursSwitchThePaletteAndSaySo) {
  open_frame(refused_port());
  // Choosing ZMud colours switches the palette, stores 2 and prints a notice line in the main
  // window.
  click(frame, id_font_zmud);
  EXPECT_EQ(frame->main_window()->core.current_palette(), palette_id::zmud);
  EXPECT_EQ(frame->settings().font_colors_setting, 2);
  EXPECT_NE(shown().find("Future text will now use ZMud-style ansi colors.\n"), std::string::npos);
  click(frame, id_font_default);
  EXPECT_EQ(frame->main_window()->core.current_palette(), palette_id::standard);
}

TEST_F(frame_test, FontSizeStepsStopAtThree) {
  open_frame(refused_port());
  // A reference to the frame's font; it shows every change below, so the font is changed in place.
  const wxFont& font = frame->text_font();
  prefs.set_font_size(4);
  ASSERT_EQ(font.GetPointSize(), 4);
  click(frame, id_smaller_font);
  EXPECT_EQ(font.GetPointSize(), 3);
  // 3 is the floor: a second Smaller leaves the size at 3.
  click(frame, id_smaller_font);
  EXPECT_EQ(font.GetPointSize(), 3);
  click(frame, id_bigger_font);
  EXPECT_EQ(font.GetPointSize(), 4);
}

// The face picked in the font chooser is the one the text is drawn in and
// the one the profile keeps, monospaced faces whose names say "Sans"
// included.
TEST_F(frame_test, ChosenFontKeepsItsFace) {
  memory_key_value_store kv;
  const std::string dir = testing::TempDir();
  // Preferences come from an in-memory store; the folder lookup answers the temp folder for any
  // name asked.
  prefs.load(kv, [&](const std::string&) { return std::optional<std::string>(dir); });
  open_frame(refused_port());
  frame->use_loaded_preferences(dir);
  for (const char* face : {"Nimbus Mono PS", "Noto Sans Mono", "DejaVu Sans Mono"}) {
    SCOPED_TRACE(face);
    // What the chooser hands back: the face as the system describes it.
    wxFont chosen;
    // Builds the font from a description of face, style and size, as the system's font chooser
    // reports it.
    ASSERT_TRUE(chosen.SetNativeFontInfo(wxString(face) + " Bold 13"));
    // Fails early if the system substituted another face, since the checks below would then test
    // the wrong font.
    ASSERT_EQ(chosen.GetFaceName(), face) << "the test needs this face installed";
    frame->use_chosen_font(chosen);
    const wxFont& font = frame->text_font();
    EXPECT_EQ(font.GetFaceName(), face);
    EXPECT_EQ(font.GetPointSize(), 13);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
    wxBitmap scratch(8, 8);
    wxMemoryDC dc(scratch);
    dc.SetFont(font);
    // Equal widths for eight narrow and eight wide letters show the face is monospaced.
    EXPECT_EQ(dc.GetTextExtent("iiiiiiii").x, dc.GetTextExtent("MMMMMMMM").x) << "columns line up";
    // rfind from 0 checks that the stored font description begins with the face name.
    EXPECT_EQ(frame->settings().font.rfind(face, 0), 0u) << frame->settings().font;
    EXPECT_EQ(frame->settings().font_size, 13);
  }
}

TEST_F(frame_test, ChannelAndInputHeightSteps) {
  open_frame(refused_port());
  profile& s = frame->prefs().settings();
  // A step down goes to the step below: 12 and 15 both give 10, 20 gives 15.
  for (auto [from, to] : {std::pair{12, 10}, {15, 10}, {20, 15}}) {
    s.channel_window_height = from;
    frame->perform({frame_action::channel_height, -1});
    EXPECT_EQ(s.channel_window_height, to) << from;
  }
  s.channel_window_height = 78;
  frame->perform({frame_action::channel_height, 1});
  // Up from 78 lands on 80.
  EXPECT_EQ(s.channel_window_height, 80);
  s.input_height = 30;
  frame->perform({frame_action::input_height, -1});
  // Input height steps by 12: 30 goes down to 24, and 24 goes up to 36.
  EXPECT_EQ(s.input_height, 24);
  frame->perform({frame_action::input_height, 1});
  EXPECT_EQ(s.input_height, 36);
}

TEST_F(frame_test, ConnectAndDisconnectItemsDependOnTheConnection) {
  connect();
  // While connected, Connect only prints a notice.
  click(frame, id_connect);
  EXPECT_NE(shown().find("\nYou are already connected to the server.\n"), std::string::npos);
  click(frame, id_disconnect);  // connected, not logged in: no question
  // -1 is the socket value once closed.
  EXPECT_EQ(frame->session().server_socket(), -1);
  click(frame, id_disconnect);
  // A second Disconnect finds nothing to close and says so.
  EXPECT_NE(shown().find("\nYou are not connected to the server.\n"), std::string::npos);
}

TEST_F(frame_test, SaveLogWritesTheChosenFormatAndReportsFailure) {
  open_frame(refused_port());
  // Attributes set before printing are carried into the HTML log as the span checked below.
  frame->main_window()->set_attribute_codes(1, 0x32);
  frame->session().print_main("a<b & c>d\n");
  // The process id in the folder name keeps runs apart.
  const auto dir = std::filesystem::temp_directory_path() / ("varnholm-log-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string text_path = (dir / "log.txt").string();
  // true writes plain text, as the notice checked below says.
  frame->save_logfile_to(text_path, true);
  std::ifstream in(text_path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  // Plain text keeps <, & and > as they are.
  EXPECT_NE(content.str().find("a<b & c>d\n"), std::string::npos);
  EXPECT_NE(shown().find("\n\nPlain text log saved to file '" + text_path + "'.\n\n"), std::string::npos);
  const std::string html_path = (dir / "log.html").string();
  frame->save_logfile_to(html_path, false);
  std::ifstream html(html_path, std::ios::binary);
  std::stringstream page;
  page << html.rdbuf();
  // HTML writes them as entities inside the line's span.
  EXPECT_NE(page.str().find("<span class=\"bgreen\">a&lt;b &amp; c&gt;d\n</span>"), std::string::npos);
  const std::string bad = (dir / "missing" / "log.txt").string();
  // A path under a folder that does not exist fails at opening.
  frame->save_logfile_to(bad, true);
  EXPECT_NE(shown().find("\n\nError - unable to open file '" + bad + "'.\nLogfile was not saved!\n\n"), std::string::npos);
  // /dev/full opens but every write fails, so this reaches the write error separately from the
  // open error.
  frame->save_logfile_to("/dev/full", true);
  EXPECT_NE(shown().find("Error - unable to write file '/dev/full'"), std::string::npos)
      << "a full disk is not reported as a saved log";
  std::filesystem::remove_all(dir);
}

// The chooser starts in the player's documents (or home) folder, never the
// program's working folder, under the character's name and the day.
TEST_F(frame_test, SaveLogChooserStartsInDocumentsWithCharacterAndDay) {
  connect();
  log_in("Aldric");
  // The dialog is only built, never shown, so its starting folder and name can be read.
  const std::unique_ptr<wxFileDialog> dialog = frame->make_log_dialog();
  const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
  // The documents folder when it exists, else the home folder.
  EXPECT_EQ(dialog->GetDirectory(), wxDirExists(documents) ? documents : wxGetHomeDir());
  EXPECT_NE(dialog->GetDirectory(), wxGetCwd());
  // The default name is the character's name, a dash and today's date as year-month-day.
  EXPECT_EQ(dialog->GetFilename(), "Aldric-" + wxDateTime::Now().Format("%Y-%m-%d"));
}

// A name typed without an extension gets the chosen type's; one typed with
// an extension is kept as it is.
TEST_F(frame_test, SavedLogNameGetsTheChosenTypesExtension) {
  open_frame(refused_port());
  frame->session().print_main("logged line\n");
  const auto dir = std::filesystem::temp_directory_path() / ("varnholm-log-ext-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct row {
    const char* typed;
    int filter;
    const char* written;
    bool html;
  };
  // filter 0 writes HTML and 1 plain text; an extension already typed is kept even against the
  // filter, so session4.txt is written as HTML.
  const row rows[] = {
      {"session1", 0, "session1.html", true},
      {"session2", 1, "session2.txt", false},
      {"session3.log", 1, "session3.log", false},
      {"session4.txt", 0, "session4.txt", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    frame->save_chosen_log((dir / r.typed).string(), r.filter);
    const auto written = dir / r.written;
    ASSERT_TRUE(std::filesystem::is_regular_file(written));
    std::ifstream in(written, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // The file starts with the doctype exactly when it was written as HTML.
    EXPECT_EQ(content.str().rfind("<!DOCTYPE", 0) == 0, r.html);
    EXPECT_NE(content.str().find("logged line"), std::string::npos);
    EXPECT_NE(shown().find("log saved to file '" + written.string() + "'"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "session1")) << "nothing written under the bare name";
  std::filesystem::remove_all(dir);
}

TEST_F(frame_test, WebPageItemsOpenTheirAddresses) {
  // record_url replaces the browser launcher for this scope, so nothing opens and each address is
  // recorded.
  scoped_value<void (*)(const std::string&)> launcher(browser_launcher, record_url);
  opened.clear();
  scoped_env web("VARNHOLM_WEB", "www.example.org");
  scoped_env info("VARNHOLM_INFO", "info.example.org:8080");
  open_frame(refused_port());
  click(frame, id_web_site);
  click(frame, id_changes);
  click(frame, id_maps);
  // Each item joins its host from the environment into an http address; the web site and maps
  // addresses carry "?bk", the changes page on the info host does not.
  EXPECT_EQ(opened, (std::vector<std::string>{"http://www.example.org/?bk", "http://info.example.org:8080/changes",
                                              "http://www.example.org/maps?bk"}));
  EXPECT_NE(shown().find("\nOpening the Varnholm Changelog in your web browser...\n"), std::string::npos);
}

TEST_F(frame_test, FrameIsNamedAfterItsTitleAndHasIcons) {
  open_frame(refused_port());
  EXPECT_EQ(frame->GetName(), "kest frame Varnholm");
  EXPECT_FALSE(frame->GetIcons().IsEmpty());
  // The icon bundle has a 32 pixel icon of exactly that width.
  EXPECT_EQ(frame->GetIcons().GetIcon(wxSize(32, 32)).GetWidth(), 32);
}

TEST_F(frame_test, InputHeightMovesTheMainWindow) {
  open_frame(refused_port());
  const int before = frame->main_window()->GetSize().y;
  frame->perform({frame_action::input_height, 1});
  // One step up adds 12 to the input height, and the main window gives up exactly those 12 pixels.
  EXPECT_EQ(frame->main_window()->GetSize().y, before - 12);
  EXPECT_EQ(frame->input()->GetSize().y, frame->settings().input_height);
}

TEST_F(frame_test, AThemeNumberNoItemListsTicksNoColourItem) {
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  auto ticked = [&](int first) {
    int n = 0;
    // Counts the ticked items among the nine colour items starting at first.
    for (int id = first; id < first + 9; ++id) n += bar->IsChecked(id);
    return n;
  };
  // 33 and -4 are numbers no colour item stands for, so neither list ticks any item.
  prefs.set_current_theme(33);
  prefs.set_current_background_theme(-4);
  EXPECT_EQ(ticked(id_button_first), 0);
  EXPECT_EQ(ticked(id_background_first), 0);
  click(frame, id_button_first);  // "Red"
  // Red is stored as 2 and becomes the only tick.
  EXPECT_EQ(frame->settings().current_theme, 2);
  EXPECT_TRUE(bar->IsChecked(id_button_first));
  EXPECT_EQ(ticked(id_button_first), 1);
  // A second click on the ticked item leaves it ticked.
  bar->Check(id_button_first, false);  // what the toolkit does to a check item before the command
  // The frame ticks the item again after the toolkit has unticked it.
  click(frame, id_button_first);
  EXPECT_TRUE(bar->IsChecked(id_button_first));
  click(frame, id_button_first + 6);  // "Blue"
  // Blue is stored as 1 and replaces Red's tick.
  EXPECT_EQ(frame->settings().current_theme, 1);
  EXPECT_EQ(ticked(id_button_first), 1);
  EXPECT_TRUE(bar->IsChecked(id_button_first + 6));
}

// The limit asked for in its dialog becomes the setting every display keeps
// to; cancelling keeps the limit as it was.
TEST_F(frame_test, ScrollbackLimitIsAskedForAndKept) {
  open_frame(refused_port());
  const int32_t before = prefs.get_scrollback_lines();
  struct answer {
    const char* name;
    const char* typed;
    bool ok;
    int32_t kept;
  };
  // Cancelling keeps the old limit; 500 is kept as given, and 0 means every line is kept.
  for (const answer& a : {answer{"cancelled", "123", false, before}, answer{"500 lines", "500", true, 500},
                          answer{"every line", "0", true, 0}}) {
    SCOPED_TRACE(a.name);
    bool answered = false;
    // click blocks inside the modal dialog's own event loop, and this timer, polling every 20 ms,
    // is what answers it from there.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        // answered stops a second answer if the timer fires again before the dialog closes.
        if (!dialog || !dialog->IsModal() || answered) continue;
        wxWindowList children = dialog->GetChildren();
        for (wxWindow* c : children)
          if (auto* spin = dynamic_cast<wxSpinCtrl*>(c)) spin->SetValue(a.typed);
        answered = true;
        // As the dialog's own button: it reads the number when pressed.
        wxCommandEvent press(wxEVT_BUTTON, a.ok ? wxID_OK : wxID_CANCEL);
        press.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(press);
      }
    });
    poll.Start(20);
    click(frame, 12500);
    // Once click returns the dialog has closed, so the poll can stop.
    poll.Stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(prefs.get_scrollback_lines(), a.kept);
    // The main window's store is held to the same limit as the setting.
    EXPECT_EQ(frame->main_window()->text->store.line_limit(), a.kept);
  }
  // Puts the limit back so later tests start from it.
  prefs.set_scrollback_lines(before);
}

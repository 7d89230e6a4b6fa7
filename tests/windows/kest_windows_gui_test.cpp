// The channel window and the popup windows on real wx windows in a bare
// frame: tabs and their pixels, clicks through the toolkit's UI simulator,
// popup windows with their buttons and "&Windows" items.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "config/themes.h"
#include "gui/gui_support.h"
#include "windows/kest_channel_window.h"
#include "windows/kest_popup_window.h"

namespace {

// Converts a theme colour so pixel counts can compare against it.
wxColour wx_of(rgb c) { return wxColour(c.red(), c.green(), c.blue()); }

// Clicks go through click_at, the helper behind the toolkit's UI simulator.
void click(wxWindow* w, wxPoint at = wxDefaultPosition) { click_at(w, at); }

// The tab's picture on screen, by the colours a tab is drawn in.
struct tab_colours {
  // Count of pure red (255,0,0) pixels; zero means the label is not drawn red.
  int red_label = 0;
  // Count of pixels in the button theme's slot 3 colour, which the tests read as the shown tab's
  // fill.
  int lit_fill = 0;
  // Count of pixels in the button theme's slot 18 colour.
  int pressed_fill = 0;
};
// Counts over the tab's back buffer, so it reads what the tab drew, not the screen.
tab_colours colours_of(const wxBitmap& b) {
  const button_theme& theme = current_button_theme();
  return {count_pixels(b, wxColour(255, 0, 0)), count_pixels(b, wx_of(theme.slots[3])),
          count_pixels(b, wx_of(theme.slots[18]))};
}

// Each test gets a shown 700×500 frame with a channel window over a 600×300 group. SetUp waits for
// display_caught_up, so tests start from a drawn state. TearDown releases the window before the
// frame it was built on is destroyed.
class channel_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "channels", wxPoint(0, 0), wxSize(700, 500));
    frame->Show();
    window = std::make_unique<kest_channel_window>(frame, font);
    window->place_group(0, 0, 600, 300);
    window->set_group_visible(true);
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override {
    window.reset();
    EXPECT_TRUE(destroy_and_wait(frame));
  }
  // Feeds the text with its explicit length and a null third argument.
  void text(std::string_view s) { window->channel_text(s.data(), int(s.size()), nullptr); }
  // An unknown name gives -1, and tab() and display() are then asked for id -1.
  int id(std::string_view name) const {
    const channel_entry* e = window->channels().find(name);
    return e ? e->id : -1;
  }
  kest_channel_button* tab(std::string_view name) const { return window->tab(id(name)); }
  kest_channel_display* display(std::string_view name) const { return window->display(id(name)); }

  wxFont font{10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL};
  wxFrame* frame = nullptr;
  std::unique_ptr<kest_channel_window> window;
};

}  // namespace

// Before any diversion the placeholder tab and display show. After it, "(all)" is selected and
// lit, and the hidden gossip display has already recorded its header line.
TEST_F(channel_window_test, FirstDiversionShowsAllSelectedAndTheChannelBesideIt) {
  EXPECT_TRUE(window->placeholder_tab()->IsShown());
  EXPECT_TRUE(window->placeholder_display()->IsShown());
  window->divert_channel("gossip");
  ASSERT_TRUE(display_caught_up());
  EXPECT_FALSE(window->placeholder_tab()->IsShown());
  ASSERT_TRUE(tab("(all)") && tab("gossip"));
  EXPECT_TRUE(display("(all)")->IsShown());
  EXPECT_FALSE(display("gossip")->IsShown());
  EXPECT_LT(tab("(all)")->GetPosition().x, tab("gossip")->GetPosition().x) << "(all) sorts first";
  EXPECT_GT(colours_of(tab("(all)")->back_buffer()).lit_fill, 0) << "the shown tab is lit";
  EXPECT_EQ(colours_of(tab("gossip")->back_buffer()).lit_fill, 0);
  EXPECT_NE(recorded_text(*display("gossip")).find("Tabbed display for channel 'gossip'"), std::string::npos);
}

// Text while "(all)" is shown reaches both displays but marks only the gossip tab red. After the
// click the gossip tab is lit and unmarked, and its image stays normal although the pointer rests
// on it.
TEST_F(channel_window_test, UnreadTabTurnsRedAndAClickShowsItsText) {
  window->divert_channel("gossip");
  text("Maren says hello\n");
  ASSERT_TRUE(display_caught_up());
  kest_channel_button* gossip = tab("gossip");
  EXPECT_GT(colours_of(gossip->back_buffer()).red_label, 0) << "unread: the label is red";
  EXPECT_EQ(colours_of(tab("(all)")->back_buffer()).red_label, 0) << "the shown tab is never marked";
  EXPECT_NE(recorded_text(*display("(all)")).find("Maren says hello"), std::string::npos) << "(all) has it too";
  click(gossip);
  EXPECT_TRUE(display("gossip")->IsShown());
  EXPECT_FALSE(display("(all)")->IsShown());
  const tab_colours after = colours_of(gossip->back_buffer());
  EXPECT_EQ(after.red_label, 0);
  EXPECT_GT(after.lit_fill, 0) << "the clicked tab is the shown one";
  EXPECT_EQ(gossip->current_image(), button_image::normal) << "the pointer over a tab changes nothing";
  EXPECT_NE(recorded_text(*display("gossip")).find("Maren says hello"), std::string::npos);
  // More text while "(all)" is not shown marks it unread.
  text("Tobin answers\n");
  ASSERT_TRUE(display_caught_up());
  EXPECT_GT(colours_of(tab("(all)")->back_buffer()).red_label, 0);
}

// After clear_channels the window is empty and shows the placeholder; text sent then has no target
// and never reaches the next channel's display.
TEST_F(channel_window_test, ClearingDropsTextUntilTheNextDiversion) {
  window->divert_channel("gossip");
  window->clear_channels();
  ASSERT_TRUE(display_caught_up());
  EXPECT_TRUE(window->channels().empty());
  EXPECT_TRUE(window->placeholder_tab()->IsShown());
  text("lost\n");  // nothing to receive it
  window->divert_channel("trade");
  text("kept\n");
  EXPECT_EQ(recorded_text(*display("trade")).find("lost"), std::string::npos);
  EXPECT_NE(recorded_text(*display("trade")).find("kept"), std::string::npos);
}

// Tab height is the font's text height plus 4, and the row leaves that plus 1 pixel for the paging
// button. With text height 12: 400 - 17 = 383, and 383 / 10 - 2 = 36. This share is capped at the
// digits' width plus the text height.
TEST_F(channel_window_test, TenTabsShareFourHundredPixels) {
  window->place_group(0, 0, 400, 300);
  for (int i = 0; i < 9; ++i) window->divert_channel("c" + std::to_string(i));
  ASSERT_EQ(window->channels().channels().size(), 10u);
  std::vector<int> widths;
  for (const channel_entry& c : window->channels().channels()) widths.push_back(window->tab(c.id)->GetSize().x);
  wxMemoryDC dc;
  dc.SetFont(font);
  const wxSize digits = dc.GetTextExtent("123456789012345678");
  const int space = 400 - (digits.y + 4) - 1;
  const int expected = std::min(space / 10 - 2, digits.x + digits.y);
  for (int w : widths) EXPECT_EQ(w, expected);
}

// In a 200-pixel row, sixty names chan00000 to chan00059 each sort after all earlier ones. Once
// the row is full, a new channel must change no existing tab's rectangle or visibility.
TEST_F(channel_window_test, ManyTabsStayInsideTheRowAndANewOneMovesFewOthers) {
  window->place_group(0, 0, 200, 300);
  const int paging_x = window->paging_button()->GetPosition().x;
  // What a player sees of every tab: where it is and whether it shows.
  auto snapshot = [&] {
    std::map<int, std::pair<wxRect, bool>> out;
    for (const channel_entry& c : window->channels().channels())
      out[c.id] = {window->tab(c.id)->GetRect(), window->tab(c.id)->IsShown()};
    return out;
  };
  int most_changed = 0;
  for (int i = 0; i < 60; ++i) {
    const auto before = snapshot();
    char name[16];
    std::snprintf(name, sizeof name, "chan%05d", i);
    window->divert_channel(name);
    text("talk\n");
    const auto after = snapshot();
    int changed = 0;
    for (const auto& [id, look] : after) {
      const auto was = before.find(id);
      // A new tab counts as a change only if it shows; an old one counts if its rectangle or
      // visibility differs.
      changed += (was == before.end() ? look.second : was->second != look);
    }
    // The first 30 diversions are skipped while the row may still be filling.
    if (i >= 30) most_changed = std::max(most_changed, changed);
  }
  int shown = 0;
  for (const channel_entry& c : window->channels().channels()) {
    kest_channel_button* t = window->tab(c.id);
    if (!t->IsShown()) continue;
    ++shown;
    EXPECT_LE(t->GetRect().GetRight(), paging_x - 1) << c.name << " runs past the row";
    EXPECT_GE(t->GetSize().x, t->GetSize().y) << c.name;
  }
  EXPECT_GT(shown, 2);
  ASSERT_LT(shown, 61) << "the row holds what fits, not every tab";
  EXPECT_EQ(most_changed, 0) << "a channel sorting after a full row changes no tab";
  // The hidden tabs are reached by moving shown ones to the other page.
  const int first_hidden = window->channels().channels()[size_t(shown)].id;
  ASSERT_FALSE(window->tab(first_hidden)->IsShown());
  // Moving the second channel to the other page frees a slot, and the first hidden tab moves into
  // view.
  window->tab_page_clicked(window->channels().channels()[1].id);
  EXPECT_TRUE(window->tab(first_hidden)->IsShown());
  // A new channel sorting first shifts the row by one tab, no more.
  const auto before = snapshot();
  // "aaa" sorts after "(all)" but before every "chan" name, so each shown tab may move by one
  // slot. That allows at most shown + 1 changes, counting the new tab.
  window->divert_channel("aaa");
  const auto after = snapshot();
  int changed = 0;
  for (const auto& [id, look] : after) {
    const auto was = before.find(id);
    changed += was == before.end() ? look.second : was->second != look;
  }
  EXPECT_LE(changed, shown + 1);
}

// Text diverted to "OOC" must not reach "ooc", nor the other way round.
TEST_F(channel_window_test, NamesDifferingInCaseAreDifferentChannels) {
  window->divert_channel("OOC");
  text("upper\n");
  window->divert_channel("ooc");
  text("lower\n");
  ASSERT_NE(display("OOC"), display("ooc"));
  EXPECT_EQ(recorded_text(*display("OOC")).find("lower"), std::string::npos);
  EXPECT_EQ(recorded_text(*display("ooc")).find("upper"), std::string::npos);
}

// Each tab's small paging button moves it to page 1. With page 0 empty, the placeholder becomes
// the current display until the main paging button flips to page 1.
TEST_F(channel_window_test, PagesAndThePlaceholder) {
  window->divert_channel("gossip");
  ASSERT_TRUE(display_caught_up());
  // Both tabs to page 1 by their own small paging buttons.
  click(tab("gossip")->paging_button());
  click(tab("(all)")->paging_button());
  EXPECT_TRUE(window->placeholder_tab()->IsShown()) << "page 0 has no tabs left";
  EXPECT_TRUE(window->placeholder_display()->IsShown());
  EXPECT_EQ(window->current_display(), window->placeholder_display());
  click(window->paging_button());
  EXPECT_EQ(window->channels().current_page(), 1);
  EXPECT_FALSE(window->placeholder_tab()->IsShown());
  EXPECT_TRUE(tab("gossip")->IsShown());
  EXPECT_TRUE(window->current_display()->IsShown());
}

// Reads the display's on-screen top pixel row: black under the middle of the shown tab, white
// under the middle of the tab beside it.
TEST_F(channel_window_test, TheShownTabAndItsDisplayAreJoined) {
  window->divert_channel("gossip");
  ASSERT_TRUE(display_caught_up());
  kest_channel_display* d = display("(all)");
  d->redraw_now();
  ASSERT_TRUE(display_caught_up());
  // The frame is drawn on the window itself, not into the back buffer.
  const wxImage image = on_screen(d);
  const int under_tab = tab("(all)")->GetPosition().x + tab("(all)")->GetSize().x / 2;
  const int beside = tab("gossip")->GetPosition().x + tab("gossip")->GetSize().x / 2;
  EXPECT_EQ(wxColour(image.GetRed(under_tab, 0), image.GetGreen(under_tab, 0), image.GetBlue(under_tab, 0)), *wxBLACK);
  EXPECT_EQ(wxColour(image.GetRed(beside, 0), image.GetGreen(beside, 0), image.GetBlue(beside, 0)), *wxWHITE);
}

// ---- popup windows

namespace {

// Records every command with its echo flag and keeps geometry records by name. An unknown name
// finds a record with only the name set; storing replaces a record of the same name or appends
// one.
class recording_popup_host : public popup_host {
 public:
  void process_command(std::string_view line, bool echo) override { sent.push_back({std::string(line), echo}); }
  popup_record find_popup_geometry(const std::string& name) const override {
    for (const popup_record& r : records)
      if (r.name == name) return r;
    popup_record r;
    r.name = name;
    return r;
  }
  void store_popup_geometry(const popup_record& record) override {
    for (popup_record& r : records)
      if (r.name == record.name) return void(r = record);
    records.push_back(record);
  }
  void forget_display(kest_ansi_display& d) override { forgotten.push_back(&d); }

  struct line {
    std::string text;
    bool echo;
    bool operator==(const line&) const = default;
  };
  std::vector<line> sent;
  std::vector<popup_record> records;
  std::vector<kest_ansi_display*> forgotten;
};

// The frame has a "&Windows" menu holding only "Not Connected", for the manager to rewrite; the
// popup row group is 600×46 at (10,400). TearDown destroys the popups before the manager and the
// frame go.
class popup_test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "popups", wxPoint(300, 200), wxSize(700, 500));
    auto* bar = new wxMenuBar;
    auto* windows = new wxMenu;
    windows->Append(windows_menu_not_connected_id, "Not Connected");
    bar->Append(new wxMenu, "&File");
    bar->Append(windows, "&Windows");
    frame->SetMenuBar(bar);
    frame->Show();
    popups = std::make_unique<kest_popup_manager>(frame, host, font);
    popups->place_group(10, 400, 600, 46);
    popups->set_group_visible(true);
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override {
    popups->destroy_popups();
    popups.reset();
    EXPECT_TRUE(destroy_and_wait(frame));
  }
  // Index 1 is "&Windows", since "&File" was appended first.
  wxMenu* windows_menu() const { return frame->GetMenuBar()->GetMenu(1); }
  std::vector<std::string> menu_labels() const {
    std::vector<std::string> out;
    for (wxMenuItem* item : windows_menu()->GetMenuItems())
      out.push_back(item->IsSeparator() ? "---" : item->GetItemLabel().ToStdString());
    return out;
  }

  wxFont font{10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL};
  wxFrame* frame = nullptr;
  recording_popup_host host;
  std::unique_ptr<kest_popup_manager> popups;
};

}  // namespace

// The definition's lines are name, title, "columns rows", command and options. The client size is
// 40 × the widest printable ASCII width by 10 lines plus half a line. The window starts hidden at
// (0,0), and its 39×39 button sits 4 pixels inside the group's corner.
TEST_F(popup_test, DefinitionMakesAHiddenWindowOfItsCharacterSize) {
  kest_popup_window* w = popups->create_popup("who\nWho is here\n40 10\nwho\nnoscroll");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(display_caught_up());
  EXPECT_FALSE(w->IsShown());
  EXPECT_EQ(w->GetTitle(), "Who is here");
  const auto& widths = w->display->text->store.width_table();
  int widest = 0;
  for (int c = 32; c <= 126; ++c) widest = std::max(widest, widths[size_t(c)]);
  const int lh = w->display->text->store.line_height();
  EXPECT_EQ(w->GetClientSize(), wxSize(40 * widest, 10 * lh + lh / 2));
  EXPECT_FALSE(w->display->scroll_bar_shown());
  EXPECT_EQ(w->GetPosition(), wxPoint(0, 0));
  ASSERT_EQ(popups->row().size(), 1u);
  EXPECT_EQ(popups->row()[0]->label(), "who");
  EXPECT_EQ(popups->row()[0]->GetPosition(), wxPoint(14, 404));
  EXPECT_EQ(popups->row()[0]->GetSize(), wxSize(39, 39));
  EXPECT_EQ(menu_labels(), (std::vector<std::string>{"who", "---", "&Reset Window Positions"}));
  ASSERT_EQ(host.records.size(), 1u) << "the record is stored at once";
  EXPECT_EQ(host.records[0].name, "who");
}

// A tooltip appears only when the label, measured in a 9-point teletype font, is wider than the
// button minus 2 pixels.
TEST_F(popup_test, AButtonWhoseNameIsCutShowsItWholeAsTooltip) {
  ASSERT_TRUE(popups->create_popup("inventory\nYour pack\n30 8\ninventory\n"));
  ASSERT_TRUE(popups->create_popup("who\nWho is here\n40 10\nwho\n"));
  ASSERT_TRUE(display_caught_up());
  for (kest_popup_button* b : popups->row()) {
    wxMemoryDC dc;
    dc.SetFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    const bool cut = dc.GetTextExtent(b->label()).x > b->GetSize().x - 2;
    EXPECT_EQ(b->GetToolTipText(), cut ? b->label() : "") << b->label();
  }
  for (kest_popup_button* b : popups->row())
    if (b->label() == "inventory") EXPECT_EQ(b->GetToolTipText(), "inventory") << "a 39-pixel button cuts it";
}

// A second definition with the same name returns nullptr and leaves the first window's title. A
// definition without its fourth line feed is rejected, and names differing in case are separate
// windows.
TEST_F(popup_test, RepeatedOrShortDefinitionsAreIgnored) {
  ASSERT_TRUE(popups->create_popup("who\nWho\n40 10\nwho\n"));
  EXPECT_EQ(popups->create_popup("who\nOther\n10 5\nlook\nnowrap"), nullptr);
  EXPECT_EQ(popups->find_popup("who")->GetTitle(), "Who");
  EXPECT_EQ(popups->create_popup("x\ny\n1 1\n"), nullptr) << "three line feeds";
  EXPECT_EQ(popups->create_popup("x\ny\n1 1"), nullptr);
  EXPECT_NE(popups->create_popup("Who\nWho\n40 10\nwho\n"), nullptr) << "case makes another name";
  EXPECT_EQ(popups->windows().size(), 2u);
}

// Opening sends "bklwindow open <name>" then the definition's command, both without echo; closing
// sends only the close line. The close box hides the window, sends the same close line and keeps
// the window.
TEST_F(popup_test, ButtonClickOpensAndClosesAndTellsTheServer) {
  kest_popup_window* w = popups->create_popup("inventory\nYour pack\n30 8\ninventory\n");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(display_caught_up());
  kest_popup_button* b = popups->row()[0];
  click(b);
  ASSERT_TRUE(pump_until([&] { return w->IsShown(); }));
  EXPECT_EQ(host.sent, (std::vector<recording_popup_host::line>{{"bklwindow open inventory", false},
                                                                 {"inventory", false}}));
  EXPECT_TRUE(windows_menu()->FindItem(windows_menu_first_id)->IsChecked());
  EXPECT_EQ(b->current_image(), button_image::pressed_hover);
  host.sent.clear();
  click(b);
  ASSERT_TRUE(pump_until([&] { return !w->IsShown(); }));
  EXPECT_EQ(host.sent, (std::vector<recording_popup_host::line>{{"bklwindow close inventory", false}}));
  EXPECT_FALSE(windows_menu()->FindItem(windows_menu_first_id)->IsChecked());
  // The close box hides the window and tells the server too.
  b->toggle_window();
  ASSERT_TRUE(pump_until([&] { return w->IsShownOnScreen(); }));
  host.sent.clear();
  w->Close();
  EXPECT_TRUE(pump_until([&] { return !w->IsShown(); }));
  EXPECT_EQ(host.sent, (std::vector<recording_popup_host::line>{{"bklwindow close inventory", false}}));
  EXPECT_TRUE(popups->find_popup("inventory")) << "closing never destroys";
}

// The row puts the newest button first, and "menuonly" gets no button; the menu lists all windows
// newest first. toggle_nth counts the row's buttons first, then the menu-only window, and 4 sends
// nothing. The first menu id belongs to A, the first defined, which toggle_nth(2) opened, so the
// item closes it.
TEST_F(popup_test, CountingOrderMenuOrderAndTheRow) {
  popups->create_popup("A\nA\n10 5\n\n");
  popups->create_popup("B\nB\n10 5\n\nmenuonly");
  popups->create_popup("C\nC\n10 5\n\n");
  ASSERT_TRUE(display_caught_up());
  ASSERT_EQ(popups->row().size(), 2u);
  EXPECT_EQ(popups->row()[0]->label(), "C");
  EXPECT_EQ(popups->row()[1]->label(), "A");
  EXPECT_LT(popups->row()[0]->GetPosition().x, popups->row()[1]->GetPosition().x);
  EXPECT_EQ(menu_labels(), (std::vector<std::string>{"C", "B", "A", "---", "&Reset Window Positions"}));
  const char* nth[] = {"C", "A", "B"};
  for (int n = 1; n <= 3; ++n) {
    host.sent.clear();
    popups->toggle_nth(n);
    ASSERT_EQ(host.sent.size(), 1u) << n;
    EXPECT_EQ(host.sent[0].text, std::string("bklwindow open ") + nth[n - 1]);
  }
  host.sent.clear();
  popups->toggle_nth(4);
  EXPECT_TRUE(host.sent.empty());
  // Each item toggles the window it names: A's is the first id.
  host.sent.clear();
  EXPECT_TRUE(popups->menu_command(windows_menu_first_id));
  EXPECT_EQ(host.sent[0].text, "bklwindow close A");
}

// The menu holds 16 window items, with w16 on top, so the newest, w17, gets none while keeping its
// button, and toggle_nth(1) reaches it.
TEST_F(popup_test, SeventeenthWindowHasNoMenuItem) {
  for (int i = 1; i <= 17; ++i) popups->create_popup("w" + std::to_string(i) + "\nt\n5 5\n\n");
  int popup_items = 0;
  for (wxMenuItem* item : windows_menu()->GetMenuItems()) popup_items += item->IsCheckable();
  EXPECT_EQ(popup_items, 16);
  EXPECT_EQ(windows_menu()->FindItemByPosition(0)->GetItemLabel(), "w16");
  EXPECT_EQ(popups->row().size(), 17u) << "it keeps its button";
  host.sent.clear();
  popups->toggle_nth(1);
  EXPECT_EQ(host.sent[0].text, "bklwindow open w17");
}

// A name longer than the 400 characters a button label keeps: the server
// hears the whole name and the menu's check mark follows the window.
TEST_F(popup_test, LongNameIsSentAndFoundWhole) {
  const std::string name = std::string(400, 'n') + "-and-its-end";
  ASSERT_NE(popups->create_popup(name + "\nLong\n10 5\n\n"), nullptr);
  kest_popup_button* b = popups->row()[0];
  b->toggle_window();
  EXPECT_EQ(host.sent, (std::vector<recording_popup_host::line>{{"bklwindow open " + name, false}}));
  EXPECT_TRUE(windows_menu()->FindItem(windows_menu_first_id)->IsChecked());
  host.sent.clear();
  b->toggle_window();
  EXPECT_EQ(host.sent, (std::vector<recording_popup_host::line>{{"bklwindow close " + name, false}}));
  EXPECT_FALSE(windows_menu()->FindItem(windows_menu_first_id)->IsChecked());
  EXPECT_NE(popups->find_popup(name), nullptr) << "found by the whole name";
  EXPECT_EQ(popups->find_popup(name.substr(0, 400)), nullptr);
}

// Windows defined in bulk: each new button takes the row's left end, and
// only the buttons the frame can show are placed again; the others wait,
// hidden, until the row has room for them.
TEST_F(popup_test, ManyDefinitionsPlaceOnlyTheButtonsInView) {
  // Slots start at x = 14 + 43·i: i = 15 starts at 659 inside the 700-pixel client area, i = 16 at
  // 702 outside. Widening to a 1100-pixel group shows slot 20 at 874, while slot 40, at 1734,
  // stays hidden.
  constexpr int count = 64;
  const size_t before = popups->placements();
  for (int i = 0; i < count; ++i) popups->create_popup("w" + std::to_string(i) + "\nt\n5 5\n\n");
  // The frame's client area is 700 pixels wide, and a slot takes 43: 16
  // slots start inside it.
  const int in_view = 16;
  EXPECT_LE(popups->placements() - before, size_t(count * (in_view + 1)))
      << "each definition places at most the buttons in view";
  const std::vector<kest_popup_button*> row = popups->row();
  ASSERT_EQ(row.size(), size_t(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(row[size_t(i)]->IsShown(), i < in_view) << i;
    if (i < in_view) EXPECT_EQ(row[size_t(i)]->GetPosition(), wxPoint(14 + 43 * i, 404)) << i;
  }
  EXPECT_EQ(row[0]->label(), "w63");
  // A wider frame makes room: the next buttons are placed and shown.
  frame->SetClientSize(1200, frame->GetClientSize().y);
  ASSERT_TRUE(pump_until([&] { return frame->GetClientSize().x == 1200; }));
  popups->place_group(10, 400, 1100, 46);
  EXPECT_TRUE(row[20]->IsShown());
  EXPECT_EQ(row[20]->GetPosition(), wxPoint(14 + 43 * 20, 404));
  EXPECT_FALSE(row[40]->IsShown());
}

// Even with a 10-pixel-high client area the display keeps a height of 24 pixels.
TEST_F(popup_test, LowWindowKeepsATwentyFourPixelDisplay) {
  kest_popup_window* w = popups->create_popup("low\nLow\n10 1\n\n");
  w->Show();
  w->SetClientSize(200, 10);
  ASSERT_TRUE(pump_until([&] { return w->GetClientSize().y == 10; }));
  ASSERT_TRUE(display_caught_up());
  EXPECT_EQ(w->display->GetSize(), wxSize(200, 24));
}

// A stored record's place and 333×222 size win over the character size. Reset puts each window at
// (0,0) at its character size, leaves open ones open, and zeroes x and width in every stored
// record.
TEST_F(popup_test, StoredPlaceWinsAndResetForgetsIt) {
  host.records.push_back({"who", 120, 90, 333, 222});
  kest_popup_window* w = popups->create_popup("who\nWho\n40 10\nwho\n");
  kest_popup_window* fresh = popups->create_popup("map\nMap\n20 5\n\n");
  popups->toggle_nth(1);  // "map" is open during the reset
  ASSERT_TRUE(display_caught_up());
  EXPECT_EQ(w->GetSize(), wxSize(333, 222));
  const wxSize from_characters = fresh->GetClientSize();
  popups->reset_positions();
  ASSERT_TRUE(display_caught_up());
  EXPECT_EQ(w->GetPosition(), wxPoint(0, 0));
  EXPECT_NE(w->GetSize(), wxSize(333, 222));
  EXPECT_EQ(fresh->GetClientSize(), from_characters);
  EXPECT_TRUE(fresh->IsShown()) << "open windows stay open";
  for (const popup_record& r : host.records) {
    EXPECT_EQ(r.x, 0) << r.name;
    EXPECT_EQ(r.width, 0) << r.name;
  }
}

// Destroying stores each window's geometry (a non-zero width) and passes its display to
// forget_display. It also empties the row and restores the menu to a disabled "Not Connected".
TEST_F(popup_test, DestroyingSavesForgetsTheDisplaysAndEmptiesTheMenu) {
  kest_popup_window* w = popups->create_popup("who\nWho\n40 10\nwho\n");
  w->Move(50, 60);
  ASSERT_TRUE(display_caught_up());
  kest_ansi_display* d = w->display;
  popups->destroy_popups();
  ASSERT_TRUE(display_caught_up());
  EXPECT_EQ(host.forgotten, std::vector<kest_ansi_display*>{d});
  EXPECT_TRUE(popups->row().empty());
  EXPECT_EQ(popups->find_popup("who"), nullptr);
  EXPECT_EQ(menu_labels(), std::vector<std::string>{"Not Connected"});
  EXPECT_FALSE(windows_menu()->FindItem(windows_menu_not_connected_id)->IsEnabled());
  ASSERT_EQ(host.records.size(), 1u);
  EXPECT_NE(host.records[0].width, 0) << "the size was saved";
}

// Opened and closed again before the window system showed it (a double
// click on the button): it stays closed.
TEST_F(popup_test, QuickOpenAndCloseLeavesItClosed) {
  // Two toggles before the window system caught up must leave the window hidden; so must a toggle
  // followed at once by Close.
  kest_popup_window* w = popups->create_popup("who\nWho\n40 10\nwho\n");
  kest_popup_button* b = popups->row()[0];
  b->toggle_window();
  b->toggle_window();
  ASSERT_TRUE(window_system_caught_up());
  EXPECT_FALSE(w->IsShown());
  EXPECT_FALSE(w->IsShownOnScreen());
  b->toggle_window();
  w->Close();
  ASSERT_TRUE(window_system_caught_up());
  EXPECT_FALSE(w->IsShown());
  EXPECT_FALSE(w->IsShownOnScreen());
}

// Finding text and the split scrollback on real displays under Xvfb: the
// highlight drawn over a match (pixels of the text panel's back buffer), the
// view held at the match, the live pane showing the newest lines while the
// history is scrolled back, and the keyboard going back to the input line.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "display/kest_ansi_display.h"
#include "display/kest_find_bar.h"
#include "gui/frame_fixture.h"
#include "gui/gui_support.h"
#include "app/menu_ids.h"
#include "input/kest_input_window.h"

namespace {

wxColour wx(rgb c) { return wxColour(c.red(), c.green(), c.blue()); }

// The box around every pixel of one colour; empty when there is none.
wxRect box_of(const wxBitmap& bitmap, const wxColour& colour) {
  const wxImage image = bitmap.ConvertToImage();
  wxRect box;
  bool any = false;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
          image.GetBlue(x, y) == colour.Blue()) {
        if (any) box.Union(wxRect(x, y, 1, 1));
        else box = wxRect(x, y, 1, 1);
        any = true;
      }
  return box;
}

class find_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wide enough for the find bar's row.
    frame = new wxFrame(nullptr, wxID_ANY, "find test", wxPoint(0, 0), wxSize(900, 340));
    display = new kest_ansi_display(frame, wxID_ANY, default_text_font(), "test display");
    display->init_display_colours(default_text_font());
    frame->Show();
    display->place_panel(0, 0, 860, 320);
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }
  void show(const std::string& bytes) {
    display->parse_stream(bytes.data(), int(bytes.size()));
    display->refresh_display();
    ASSERT_TRUE(pump_until([&] { return !display->text->frame_waiting() && !frame_waiting_in(display); }));
  }
  // Types a pattern into the bar as the player would see it go in.
  void search_for(const char* pattern) {
    display->find_bar()->field->SetValue(pattern);
    ASSERT_TRUE(display_caught_up());
  }
  const text_store& store() const { return display->text->store; }
  // Where line n of the text panel is drawn (bottom-anchored).
  int line_top(int n) const {
    return display->text->GetSize().y - store().line_height() - 1 - (store().view_line - n) * store().line_height();
  }
  int text_width(std::string_view s) const {
    int w = 0;
    for (unsigned char c : s) w += store().char_width(c);
    return w;
  }
  static std::string numbered(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += "line " + std::to_string(i) + " of the history\n";
    return out;
  }
  wxFrame* frame = nullptr;
  kest_ansi_display* display = nullptr;
};

}  // namespace

// The newest match is found first and held in view; its highlight is drawn
// over exactly its characters, and the other match in view in the other
// colour.
TEST_F(find_test, MatchesInViewAreHighlightedAndTheViewIsHeldAtTheNewest) {
  show(numbered(0, 200) + "a goblin and a goblin\n" + numbered(200, 400));
  display->open_find();
  search_for("GOBLIN");
  const auto hit = display->find_bar()->current();
  ASSERT_TRUE(hit);
  EXPECT_EQ(store().line_text(hit->line), "a goblin and a goblin");
  EXPECT_EQ(hit->column, 15) << "the newest match comes first";
  EXPECT_FALSE(display->is_following()) << "the view is held at the match";
  ASSERT_LE(hit->line, store().view_line);
  ASSERT_GT(hit->line, store().view_line - store().visible_lines());

  const int lh = store().line_height();
  const int top = line_top(hit->line);
  const wxRect current = box_of(display->text->back_buffer(), wx(kest_textctrl::current_match_colour));
  const int x0 = 1 + text_width("a goblin and a ");
  EXPECT_EQ(current, wxRect(x0, top, text_width("goblin"), lh)) << "the current match's fill";
  const wxRect other = box_of(display->text->back_buffer(), wx(kest_textctrl::match_colour));
  EXPECT_EQ(other, wxRect(1 + text_width("a "), top, text_width("goblin"), lh)) << "the other match's fill";

  // Text arriving does not move a view held at a match.
  const int view = store().view_line;
  show(numbered(400, 410));
  EXPECT_EQ(store().view_line, view);

  // The next match is the older one on the same line; round again to the
  // newest.
  display->find_bar()->find_next();
  ASSERT_TRUE(display_caught_up());
  EXPECT_EQ(display->find_bar()->current()->column, 2);
  EXPECT_EQ(box_of(display->text->back_buffer(), wx(kest_textctrl::current_match_colour)).x, 1 + text_width("a "));
  display->find_bar()->find_next();
  EXPECT_EQ(display->find_bar()->current()->column, 15);
  display->find_bar()->find_previous();
  EXPECT_EQ(display->find_bar()->current()->column, 2);
}

TEST_F(find_test, CaseRegexAndBadPatternsShowInTheBar) {
  show(numbered(0, 50) + "Torvald says hello\n" + numbered(50, 60));
  kest_find_bar* bar = display->open_find();
  bar->match_case->SetValue(true);
  search_for("torvald");
  EXPECT_FALSE(bar->current());
  EXPECT_EQ(bar->status->GetLabel(), "No matches");
  EXPECT_EQ(count_pixels(display->text->back_buffer(), wx(kest_textctrl::current_match_colour)), 0);
  search_for("Torvald");
  EXPECT_TRUE(bar->current());
  bar->regex->SetValue(true);
  search_for("Torv(ald");
  EXPECT_EQ(bar->status->GetLabel(), "Bad pattern");
  EXPECT_FALSE(bar->current());
  search_for("T[a-z]+ says");
  ASSERT_TRUE(bar->current());
  EXPECT_EQ(bar->current()->length, 12);
  EXPECT_EQ(bar->status->GetLabel(), "");
}

// Closing the bar drops the highlights and gives the text its room back.
TEST_F(find_test, ClosingTheBarDropsTheHighlights) {
  show(numbered(0, 30));
  const int full = display->text->GetSize().y;
  kest_find_bar* bar = display->open_find();
  EXPECT_TRUE(bar->IsShown());
  EXPECT_LT(display->text->GetSize().y, full);
  search_for("line 29 ");
  ASSERT_TRUE(display_caught_up());
  EXPECT_GT(count_pixels(display->text->back_buffer(), wx(kest_textctrl::current_match_colour)), 0);
  bar->close();
  ASSERT_TRUE(display_caught_up());
  EXPECT_FALSE(bar->IsShown());
  EXPECT_EQ(display->text->GetSize().y, full);
  EXPECT_EQ(count_pixels(display->text->back_buffer(), wx(kest_textctrl::current_match_colour)), 0);
}

// Scrolled back, the newest lines show in a pane of their own below the
// history, also those that arrive meanwhile; at the bottom the two join.
TEST_F(find_test, SplitShowsTheNewestLinesWhileHeldAndJoinsAtTheBottom) {
  const wxColour green = wx(palette_colour(palette_id::standard, 0x32, 0));
  const wxColour blue = wx(palette_colour(palette_id::standard, 0x34, 0));
  display->set_split_scrollback(true);
  show(numbered(0, 100) + "\x1b[32mHHHH newest\x1b[0m\n");
  const int full = display->text->GetSize().y;
  EXPECT_FALSE(display->split());
  EXPECT_GT(count_pixels(display->text->back_buffer(), green), 20);

  display->hold();
  display->page_up();
  display->page_up();
  ASSERT_TRUE(display_caught_up());
  ASSERT_TRUE(display->split());
  const int history = display->text->GetSize().y, live = display->live->GetSize().y;
  EXPECT_LT(history, full);
  EXPECT_GE(live, 3 * store().line_height());
  EXPECT_NEAR(live, full / 3, store().line_height() + 4);
  EXPECT_EQ(count_pixels(display->text->back_buffer(), green), 0) << "the history is scrolled back";
  EXPECT_GT(count_pixels(display->live->back_buffer(), green), 20) << "the newest line shows below";

  const int view = store().view_line;
  show("\x1b[34mHHHH arriving\x1b[0m\n");
  EXPECT_EQ(store().view_line, view);
  EXPECT_GT(count_pixels(display->live->back_buffer(), blue), 20) << "text arriving shows below";
  EXPECT_EQ(count_pixels(display->text->back_buffer(), blue), 0);

  display->scroll_by(1000);
  ASSERT_TRUE(display_caught_up());
  EXPECT_TRUE(display->is_following());
  EXPECT_FALSE(display->split());
  EXPECT_EQ(display->text->GetSize().y, full);
  EXPECT_GT(count_pixels(display->text->back_buffer(), blue), 20);
}

TEST_F(find_test, SplitSwitchedOffKeepsOnePane) {
  show(numbered(0, 100));
  display->hold();
  display->page_up();
  ASSERT_TRUE(display_caught_up());
  EXPECT_FALSE(display->split());
  display->set_split_scrollback(true);
  EXPECT_TRUE(display->split()) << "switched on while held, it splits at once";
  display->set_split_scrollback(false);
  EXPECT_FALSE(display->split());
  EXPECT_FALSE(display->is_following()) << "switching does not move the view";
}

namespace {

// The main frame with 100 lines in its main window and the keyboard on the
// input line.
class find_frame_test : public frame_test {
 protected:
  void start() {
    connect();
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "scrollback line " + std::to_string(i) + "\n";
    server.send(lines);
    ASSERT_TRUE(pump_until([&] { return shown().find("scrollback line 99") != std::string::npos; }));
    main = frame->main_window();
    keyboard_on_input(sim, editor);
  }
  bool bar_shown() const { return main->find_bar() && main->find_bar()->IsShown(); }
  wxUIActionSimulator sim;
  kest_line_edit* editor = nullptr;
  kest_main_window* main = nullptr;
};

}  // namespace

// Control+F in the input line opens the main window's find bar with the
// keyboard in it; typing searches; Escape closes it and the input line has
// the keyboard again.
TEST_F(find_frame_test, ControlFOpensTheFindBarAndEscapeGivesTheKeyboardBack) {
  start();
  sim.Char('f', wxMOD_CONTROL);
  ASSERT_TRUE(pump_until([&] { return bar_shown(); }));
  ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == main->find_bar()->field; }));
  EXPECT_EQ(editor->GetValue(), "") << "Control+F types nothing into the line";
  sim.Text("line 42");
  ASSERT_TRUE(pump_until([&] { return main->find_bar()->current().has_value(); }));
  EXPECT_EQ(main->text->store.line_text(main->find_bar()->current()->line), "scrollback line 42");
  EXPECT_FALSE(main->is_following());
  // F3 and Shift+F3 in the bar step on (older) and back.
  sim.Text(" ");
  ASSERT_TRUE(pump_until([&] { return main->find_bar()->field->GetValue() == "line 42 "; }));
  sim.Char(WXK_BACK);
  sim.Char(WXK_BACK);
  ASSERT_TRUE(pump_until([&] { return main->find_bar()->field->GetValue() == "line 4"; }));
  ASSERT_TRUE(pump_until([&] { return main->find_bar()->current().has_value(); }));
  EXPECT_EQ(main->text->store.line_text(main->find_bar()->current()->line), "scrollback line 42")
      << "a shorter pattern keeps the match in view";
  sim.Char(WXK_F3);
  ASSERT_TRUE(pump_until([&] {
    return main->text->store.line_text(main->find_bar()->current()->line) == "scrollback line 41";
  }));
  sim.Char(WXK_F3, wxMOD_SHIFT);
  ASSERT_TRUE(pump_until([&] {
    return main->text->store.line_text(main->find_bar()->current()->line) == "scrollback line 42";
  }));

  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(pump_until([&] { return !bar_shown(); }));
  EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == editor; }));
  // Keys reach the input line again.
  sim.Char('y');
  EXPECT_TRUE(pump_until([&] { return editor->GetValue() == "y"; }));
}

// Logged in, F3 in the input line stays the function key the server knows;
// before login it is the menu's "Find Next".
TEST_F(find_frame_test, FunctionKeyThreeKeepsItsMeaningAfterLogin) {
  start();
  log_in("Aldric");
  sim.Char(WXK_F3);
  sim.Char(WXK_F3, wxMOD_SHIFT);
  sim.Text("marker\r");
  std::string got;
  ASSERT_TRUE(pump_until([&] {
    got += server.receive_available(5);
    return got.find("marker\n") != std::string::npos;
  }, 5000)) << got;
  EXPECT_EQ(got.substr(0, got.find("marker")), "f03\nsf03\n");
  EXPECT_FALSE(bar_shown());
}

TEST_F(find_frame_test, FunctionKeyThreeFindsBeforeLogin) {
  start();
  sim.Char(WXK_F3);
  EXPECT_TRUE(pump_until([&] { return bar_shown(); }));
}

// The Edit menu's items reach the main window's find bar; the Preferences
// item switches the split.
TEST_F(find_frame_test, MenuItemsFindAndSwitchTheSplit) {
  start();
  auto click = [this](int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(e);
  };
  click(id_find_next);
  ASSERT_TRUE(bar_shown()) << "Find Next with no bar opens it";
  main->find_bar()->field->SetValue("line 9");
  ASSERT_TRUE(main->find_bar()->current());
  EXPECT_EQ(main->text->store.line_text(main->find_bar()->current()->line), "scrollback line 99");
  click(id_find_next);
  EXPECT_EQ(main->text->store.line_text(main->find_bar()->current()->line), "scrollback line 98");
  click(id_find_previous);
  EXPECT_EQ(main->text->store.line_text(main->find_bar()->current()->line), "scrollback line 99");
  main->find_bar()->field->SetValue("line 10");
  ASSERT_TRUE(main->find_bar()->current());
  EXPECT_FALSE(main->is_following());
  EXPECT_TRUE(main->split()) << "held at a match, the newest lines show below";

  ASSERT_NE(frame->prefs().settings().split_scrollback, 0) << "on by default";
  click(id_split_scrollback);
  EXPECT_EQ(frame->prefs().settings().split_scrollback, 0);
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(id_split_scrollback));
  EXPECT_FALSE(main->split());
  click(id_split_scrollback);
  EXPECT_TRUE(main->split());
}

// A background the text chose shows in the live pane as in the history,
// and a match drawn over it keeps its own highlight, exactly its box.
TEST_F(find_test, PaintedBackgroundShowsInTheLivePaneAndUnderAMatch) {
  const wxColour chosen(10, 200, 30);
  display->set_split_scrollback(true);
  show(numbered(0, 100) + "\x1b[48;2;10;200;30mHHHH a goblin\x1b[0m\n");
  const int lh = store().line_height();
  const int painted = text_width("HHHH a goblin") * lh;
  EXPECT_GT(count_pixels(display->text->back_buffer(), chosen), painted / 2);

  display->hold();
  display->page_up();
  display->page_up();
  ASSERT_TRUE(display_caught_up());
  ASSERT_TRUE(display->split());
  EXPECT_EQ(count_pixels(display->text->back_buffer(), chosen), 0) << "the history is scrolled back";
  EXPECT_GT(count_pixels(display->live->back_buffer(), chosen), painted / 2) << "the live pane paints it";

  display->scroll_by(1000);
  ASSERT_TRUE(display_caught_up());
  ASSERT_FALSE(display->split());
  display->open_find();
  search_for("goblin");
  const auto hit = display->find_bar()->current();
  ASSERT_TRUE(hit);
  const wxRect current = box_of(display->text->back_buffer(), wx(kest_textctrl::current_match_colour));
  EXPECT_EQ(current, wxRect(1 + text_width("HHHH a "), line_top(hit->line), text_width("goblin"), lh));
  const int left = count_pixels(display->text->back_buffer(), chosen);
  EXPECT_GT(left, text_width("HHHH a ") * lh / 2) << "the rest of the background stays";
  EXPECT_LE(left, text_width("HHHH a ") * lh);
}

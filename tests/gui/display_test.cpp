// Scrollback displays drawn for real under Xvfb: pixels read back from the
// panels' back buffers, mouse selection through the UI action simulator.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "app/kest_mw.h"
#include "display/kest_ansi_display.h"
#include "gui/gui_support.h"
#include "text/colour_codes.h"

namespace {

std::string numbered_lines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

// "#RRGGBB" of one pixel, readable in a failure message.
std::string pixel(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
}

std::string clipboard_text() {
  std::string out;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) out = data.GetText().utf8_string();
    wxTheClipboard->Close();
  }
  return out;
}

class display_test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "display test", wxPoint(0, 0), wxSize(640, 320));
    display = new kest_ansi_display(frame, wxID_ANY, default_text_font(), "test display");
    display->init_display_colours(default_text_font());
    frame->Show();
    display->place_panel(0, 0, 600, 300);
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }
  // Text shows within one frame interval.
  void show(const std::string& bytes) {
    display->parse_stream(bytes.data(), int(bytes.size()));
    display->refresh_display();
    ASSERT_TRUE(pump_until([&] { return !display->text->frame_waiting(); }));
  }
  // The display's own frame is drawn straight onto the window.
  std::string frame_pixel(int x, int y) { return pixel(on_screen(display), x, y); }
  wxFrame* frame = nullptr;
  kest_ansi_display* display = nullptr;
};

}  // namespace

TEST_F(display_test, TextIsDrawnInItsPaletteColour) {
  const wxColour bright_red(0xFF, 0x55, 0x55), green(0x00, 0xAA, 0x00);
  EXPECT_EQ(count_pixels(display->text->back_buffer(), bright_red), 0);
  show("\x1b[1m\x1b[31mHHHHMMMM\n");
  EXPECT_GT(count_pixels(display->text->back_buffer(), bright_red), 20);
  EXPECT_EQ(count_pixels(display->text->back_buffer(), green), 0);
  show("\x1b[0m\x1b[32mHHHHMMMM\n");
  EXPECT_GT(count_pixels(display->text->back_buffer(), green), 20);
}

TEST_F(display_test, FrameTurnsRedWhenHeldAndBackWhenFollowing) {
  show(numbered_lines(100));
  EXPECT_EQ(frame_pixel(0, 0), "#FFFFFF");
  EXPECT_EQ(frame_pixel(1, 1), "#808080");
  display->hold();
  display->page_up();
  EXPECT_TRUE(pump_until([&] { return frame_pixel(0, 0) == "#FF0000"; }));
  EXPECT_EQ(frame_pixel(1, 1), "#C00000");
  EXPECT_FALSE(display->is_following());
  display->scroll_by(1000);
  EXPECT_TRUE(display->is_following());
  EXPECT_TRUE(pump_until([&] { return frame_pixel(0, 0) == "#FFFFFF"; }));
}

TEST_F(display_test, ResizeWhileHeldReturnsToFollowing) {
  show(numbered_lines(100));
  display->hold();
  display->page_up();
  display->place_panel(0, 0, 500, 250);
  EXPECT_TRUE(display->is_following());
}

// A display with less height than its scroll bar needs shows no bar, and
// the hidden bar keeps the height it needs: the toolkit still sizes hidden
// widgets and prints a critical warning for one squeezed below its least
// size. With room again the bar comes back.
TEST_F(display_test, ScrollBarIsNeverSqueezedBelowItsLeastHeight) {
  const int least = display->scroll_bar->GetBestSize().y;
  ASSERT_GT(least, 1);
  for (const int height : {1, least - 1}) {
    SCOPED_TRACE(height);
    display->place_panel(0, 0, 600, height);
    EXPECT_FALSE(display->scroll_bar->IsShown());
    EXPECT_GE(display->scroll_bar->GetSize().y, least);
  }
  display->place_panel(0, 0, 600, 300);
  EXPECT_TRUE(display->scroll_bar->IsShown());
  EXPECT_EQ(display->scroll_bar->GetSize().y, display->GetClientSize().y);
}

TEST_F(display_test, MouseSelectionIsHighlightedAndCopied) {
  show("HELLO WORLD\n");
  const text_store& store = display->text->store;
  const int lh = store.line_height();
  const int cw = store.char_width('H');
  const int panel_h = display->text->GetSize().y;
  const int y = panel_h - 2 * lh - 1 + lh / 2;  // line 0, above the open last line
  wxUIActionSimulator sim;
  ASSERT_TRUE(move_pointer(sim, display->text->ClientToScreen(wxPoint(1 + cw / 2, y))));
  ASSERT_TRUE(press_pointer(sim));
  EXPECT_TRUE(move_pointer(sim, display->text->ClientToScreen(wxPoint(1 + 4 * cw + cw / 2, y))));
  ASSERT_TRUE(release_pointer(sim));
  ASSERT_TRUE(pump_until([&] { return store.selection.active && !store.selection.selecting; }));
  EXPECT_EQ(display->text->selection_text(), "HELLO");
  EXPECT_GT(count_pixels(display->text->back_buffer(), wxColour(64, 64, 64)), 5 * cw);
  EXPECT_EQ(clipboard_text(), "HELLO");
}

// While following, the scroll bar is set a few times a second; the last
// change before the text stops still reaches it when its wait is over.
TEST_F(display_test, ScrollBarCatchesUpWhenTheTextStops) {
  const std::string first = numbered_lines(100), second = numbered_lines(50);
  display->parse_stream(first.data(), int(first.size()));
  display->show_received();
  display->parse_stream(second.data(), int(second.size()));
  display->show_received();  // within the wait: only noted
  const int lines = display->text->store.last_line();
  ASSERT_EQ(lines, 150);
  EXPECT_TRUE(pump_until([&] { return display->scroll_bar->GetRange() == lines; }))
      << "range " << display->scroll_bar->GetRange() << ", wanted " << lines;
}

TEST_F(display_test, FrozenDisplayShowsNothingUntilThawed) {
  show("before\n");
  display->freeze_display();
  display->clear_display();
  show("\x1b[1m\x1b[33mhidden\n");
  EXPECT_EQ(display->text->store.line_text(0), "before") << "a frozen display keeps its old view";
  display->thaw_display();
  ASSERT_TRUE(display_caught_up());
  EXPECT_EQ(display->text->store.line_text(0), "hidden");
  EXPECT_GT(count_pixels(display->text->back_buffer(), wxColour(0xFF, 0xFF, 0x55)), 10);
}

TEST_F(display_test, ResetClearsTheScreenAndScrollingBackShowsTheOldText) {
  const wxColour bright_red(0xFF, 0x55, 0x55), green(0x00, 0xAA, 0x00);
  show("\x1b[1m\x1b[31mHHHHMMMM\nHHHH");
  ASSERT_GT(count_pixels(display->text->back_buffer(), bright_red), 20);
  show("\x1b" "c");
  EXPECT_EQ(count_pixels(display->text->back_buffer(), bright_red), 0) << "the screen is clear";
  show("\x1b[32mHHHHMMMM\n");
  EXPECT_EQ(count_pixels(display->text->back_buffer(), bright_red), 0);
  EXPECT_GT(count_pixels(display->text->back_buffer(), green), 20) << "new text on the fresh screen";
  display->hold();
  display->scroll_by(-1000);
  EXPECT_TRUE(pump_until([&] { return count_pixels(display->text->back_buffer(), bright_red) > 20; }))
      << "the old text above it";
}

// ---- colour codes and characters

namespace {
// Pixels that are not the black background.
int inked_pixels(const wxBitmap& bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 96) ++n;
  return n;
}
}  // namespace

// A combined code colours the text and is not shown.
TEST_F(display_test, BrightYellowFromOneSequenceOfTwoCodes) {
  show("\x1b[1;33mHHHHMMMM\n");
  EXPECT_EQ(display->text->store.line_text(0), "HHHHMMMM");
  EXPECT_GT(count_pixels(display->text->back_buffer(), wxColour(0xFF, 0xFF, 0x55)), 20);
}

TEST_F(display_test, TwentyFourBitColourIsDrawnInThatColour) {
  const wxColour chosen(18, 200, 90);
  show("\x1b[38;2;18;200;90mHHHHMMMM\x1b[0m\n");
  EXPECT_EQ(display->text->store.line_text(0), "HHHHMMMM");
  EXPECT_GT(count_pixels(display->text->back_buffer(), chosen), 20);
}

// A background the text chose fills the box behind its characters, under
// the text's own ink, whichever way it was chosen.
TEST_F(display_test, ChosenBackgroundIsPaintedBehindTheText) {
  const auto& standard = palette(palette_id::standard);
  auto wx = [](rgb c) { return wxColour(c.red(), c.green(), c.blue()); };
  struct paint_case {
    const char* codes;
    wxColour back;
    wxColour ink;  // the ink still drawn over the background, if any
  };
  const paint_case cases[] = {
      {"\x1b[1;33;44m", wx(indexed_colour(4, standard)), wx(indexed_colour(11, standard))},
      {"\x1b[0;104m", wx(indexed_colour(12, standard)), wxColour()},
      {"\x1b[48;5;208m", wxColour(255, 135, 0), wxColour()},
      {"\x1b[48;2;10;200;30m", wxColour(10, 200, 30), wxColour()},
      // Inverse video: the bright red becomes the background.
      {"\x1b[1;31;7m", wx(indexed_colour(9, standard)), wxColour()},
      // Inverse in the default colours: the default foreground is the background.
      {"\x1b[0;7m", wx(standard[palette_entry(code_default, attr::normal)]), wxColour()},
  };
  const text_store& store = display->text->store;
  const int box = store.text_width("HHHHMMMM", 8) * store.line_height();
  for (const paint_case& c : cases) {
    SCOPED_TRACE(c.codes);
    display->clear_display();
    show(std::string(c.codes) + "HHHHMMMM\x1b[0m\n");
    ASSERT_EQ(store.line_text(0), "HHHHMMMM");
    const int back = count_pixels(display->text->back_buffer(), c.back);
    EXPECT_GT(back, box / 2) << "the background fills most of the text's box";
    EXPECT_LE(back, box) << "and nothing beyond it";
    if (c.ink.IsOk()) {
      EXPECT_GT(count_pixels(display->text->back_buffer(), c.ink), 20);
    }
  }
}

// A painted line too long for the panel keeps its background on both of
// the display lines it wraps onto, each filled a full line high.
TEST_F(display_test, WrappedLineKeepsItsBackgroundOnBothDisplayLines) {
  const wxColour chosen(10, 200, 30);
  const text_store& store = display->text->store;
  const int lh = store.line_height();
  // Full stops leave most of every row of their cell to the background.
  const int cell = store.char_width('.');
  const int count = 3 * store.panel_width() / (2 * cell);  // one and a half panels wide
  show("\x1b[48;2;10;200;30m" + std::string(size_t(count), '.') + "\x1b[0m\n");
  ASSERT_EQ(store.last_line(), 2) << "two display lines and the open one";
  const wxImage image = display->text->back_buffer().ConvertToImage();
  const int panel_h = display->text->GetSize().y;
  for (const int line : {0, 1}) {
    SCOPED_TRACE(line);
    const int top = panel_h - (3 - line) * lh - 1;
    const int width = store.line(line).chunks.at(0).width;
    int painted = 0, rows = 0;
    for (int y = top; y < top + lh; ++y) {
      int in_row = 0;
      for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetRed(x, y) == chosen.Red() && image.GetGreen(x, y) == chosen.Green() &&
            image.GetBlue(x, y) == chosen.Blue())
          ++in_row;
      painted += in_row;
      if (in_row > 0) ++rows;
    }
    EXPECT_EQ(rows, lh) << "every row of the line";
    EXPECT_GT(painted, width * lh / 2);
    EXPECT_LE(painted, width * lh);
  }
}

// A reset ends the background: the text after it, and the rest of the
// panel, keep the panel's fill, even while a background is still chosen.
TEST_F(display_test, ResetEndsThePaintedBackground) {
  const wxColour painted(10, 200, 30);
  const text_store& store = display->text->store;
  const int box = store.text_width("AAAA", 4) * store.line_height();
  show("\x1b[48;2;10;200;30mAAAA\x1b[0mBBBBBBBBBBBB\n\x1b[48;2;10;200;30mCCCC");
  ASSERT_EQ(store.line_text(0), "AAAABBBBBBBBBBBB");
  const int back = count_pixels(display->text->back_buffer(), painted);
  EXPECT_GT(back, box) << "both painted words show";
  EXPECT_LE(back, 2 * box) << "only they do";
}

// A Latin-1 name and a UTF-8 word draw their letters, the same letters
// either way, and far more of them than the dots they were once shown as.
TEST_F(display_test, Latin1AndUtf8LettersDrawTheirGlyphs) {
  auto ink = [&](const std::string& bytes) {
    display->clear_display();
    show("\x1b[1m" + bytes + "\n");
    return inked_pixels(display->text->back_buffer());
  };
  const int dots = ink("........");
  const int latin1 = ink("\xc4\xd6\xdc\xc4\xd6\xdc\xc4\xd6");               // ÄÖÜ in Latin-1
  const int utf8 = ink("\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96");  // the same in UTF-8
  EXPECT_EQ(display->text->store.line_text(0), "\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96");
  EXPECT_GT(latin1, 3 * dots);
  EXPECT_EQ(utf8, latin1);
}

// A wide character takes two cells: selected, it is highlighted over both,
// and what follows it starts after them.
TEST_F(display_test, WideCharacterTakesTwoColumnsInSelection) {
  const std::string zhong = "\xe4\xb8\xad";
  show("a" + zhong + "b\n");
  const text_store& store = display->text->store;
  const int lh = store.line_height();
  const int cell = store.char_width('0');
  ASSERT_EQ(store.char_width('a'), cell) << "a fixed-pitch font";
  const int panel_h = display->text->GetSize().y;
  const int y = panel_h - 2 * lh - 1 + lh / 2;
  wxUIActionSimulator sim;
  ASSERT_TRUE(move_pointer(sim, display->text->ClientToScreen(wxPoint(1 + cell / 2, y))));
  ASSERT_TRUE(press_pointer(sim));
  // Into the second cell of the wide character.
  EXPECT_TRUE(move_pointer(sim, display->text->ClientToScreen(wxPoint(1 + 2 * cell + cell / 2, y))));
  ASSERT_TRUE(release_pointer(sim));
  ASSERT_TRUE(pump_until([&] { return store.selection.active && !store.selection.selecting; }));
  EXPECT_EQ(display->text->selection_text(), "a" + zhong);
  EXPECT_EQ(clipboard_text(), "a" + zhong);
  // The highlight on the line's top row: three cells, from x = 1.
  const wxImage image = display->text->back_buffer().ConvertToImage();
  const int top = panel_h - 2 * lh - 1;
  int from = -1, to = -1;
  for (int x = 0; x < image.GetWidth(); ++x)
    if (image.GetRed(x, top) == 64 && image.GetGreen(x, top) == 64 && image.GetBlue(x, top) == 64) {
      if (from < 0) from = x;
      to = x;
    }
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to - from + 1, 3 * cell);
}

// Underlined text has a line in its colour below it; italic text is drawn
// slanted, so its pixels differ from the upright text's.
TEST_F(display_test, UnderlineAndItalicAreDrawn) {
  const wxColour red(0xAA, 0x00, 0x00);
  const text_store& store = display->text->store;
  const int lh = store.line_height();
  const int cw = store.char_width('H');
  const int panel_h = display->text->GetSize().y;
  const int under = panel_h - 2 * lh - 1 + lh - 2;  // line 0's underline row
  show("\x1b[4;31mHHHH\n");
  const wxImage underlined = display->text->back_buffer().ConvertToImage();
  int red_in_row = 0;
  for (int x = 0; x < underlined.GetWidth(); ++x)
    if (underlined.GetRed(x, under) == red.Red() && underlined.GetGreen(x, under) == 0 && underlined.GetBlue(x, under) == 0)
      ++red_in_row;
  EXPECT_GE(red_in_row, 4 * cw);

  auto drawn = [&](const std::string& bytes) {
    display->clear_display();
    show(bytes + "\n");
    return display->text->back_buffer().ConvertToImage();
  };
  const wxImage upright = drawn("\x1b[0;1mHHHH");
  const wxImage italic = drawn("\x1b[0;1;3mHHHH");
  int differ = 0;
  for (int y = 0; y < upright.GetHeight(); ++y)
    for (int x = 0; x < upright.GetWidth(); ++x)
      if (upright.GetRed(x, y) != italic.GetRed(x, y)) ++differ;
  EXPECT_GT(differ, 10);
  EXPECT_GT(count_pixels(display->text->back_buffer(), wxColour(255, 255, 255)), 0) << "italic text is drawn";
}

// The text view's glyph runs against the toolkit's DrawText: the same
// scrollback drawn both ways must give the same pixels.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>

#include "display/kest_ansi_display.h"
#include "display/kest_text_font.h"
#include "display/kest_text_painter.h"
#include "gui/gui_support.h"

namespace {

// Every colour code in every intensity, reverse and blink, a link, long
// runs and a line that wraps.
std::string coloured_sample() {
  std::string s;
  for (const char* intensity : {"2", "0", "1", "5", "7"}) {
    for (char code = '1'; code <= '7'; ++code)
      s += std::string("\x1b[") + intensity + "m\x1b[3" + code + "mWord" + code + " {[(|)]} ";
    s += "\x1b[0m\n";
  }
  s += "See www.varnholm.example/news or http://varnholm.example/forum, admin@varnholm.example.\n";
  s += "The quick brown fox jumps over the lazy dog: 0123456789 !\"#$%&'*+,-./<=>?@\\^_`~\n";
  for (int i = 0; i < 12; ++i) s += "wrapping words go on and on ";
  s += "\n";
  return s;
}

// Pixels that differ between two pictures of one size, and the first of them.
int differing_pixels(const wxImage& a, const wxImage& b, wxPoint* first = nullptr) {
  if (a.GetSize() != b.GetSize()) return a.GetWidth() * a.GetHeight() + 1;
  int differing = 0;
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      const bool same = a.GetRed(x, y) == b.GetRed(x, y) && a.GetGreen(x, y) == b.GetGreen(x, y) &&
                        a.GetBlue(x, y) == b.GetBlue(x, y);
      if (!same && differing++ == 0 && first) *first = wxPoint(x, y);
    }
  }
  return differing;
}

int lit_pixels(const wxImage& image) {
  int lit = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) || image.GetGreen(x, y) || image.GetBlue(x, y)) ++lit;
  return lit;
}

class text_painter_test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "painter test", wxPoint(0, 0), wxSize(640, 360));
    display = new kest_ansi_display(frame, wxID_ANY, default_text_font(), "painter display");
    display->init_display_colours(default_text_font());
    frame->Show();
    display->place_panel(0, 0, 620, 340);
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override {
    EXPECT_TRUE(destroy_and_wait(frame));
  }

  // The panel drawn by one painter, then by the other.
  void expect_same_pixels(const char* what, bool from_glyphs = true) {
    display->text->use_painter(make_toolkit_painter());
    display->text->redraw_now();
    const wxImage reference = display->text->back_buffer().ConvertToImage();
    display->text->use_painter(make_glyph_painter());
    display->text->redraw_now();
    const wxImage glyphs = display->text->back_buffer().ConvertToImage();
#ifdef __WXGTK__
    if (from_glyphs) EXPECT_GT(display->text->painter().glyph_runs(), 20) << what << ": drawn from cached glyphs";
    else EXPECT_EQ(display->text->painter().glyph_runs(), 0) << what << ": left to the toolkit";
#endif
    ASSERT_EQ(reference.GetSize(), glyphs.GetSize());
    wxPoint first(-1, -1);
    EXPECT_GT(lit_pixels(reference), 2000) << what << ": the sample is on the panel";
    EXPECT_EQ(differing_pixels(reference, glyphs, &first), 0)
        << what << ": first difference at (" << first.x << ", " << first.y << ")";
  }

  // From inside one run to inside another, over the link line.
  text_selection& select_across_runs() {
    text_selection& s = display->text->store.selection;
    const int last = display->text->store.last_line();
    s.active = true;
    s.start_line = last - 4, s.start_column = 3;
    s.end_line = last - 2, s.end_column = 17;
    return s;
  }

  void show(const std::string& bytes) {
    display->parse_stream(bytes.data(), int(bytes.size()));
    display->refresh_display();
  }

  wxFrame* frame = nullptr;
  kest_ansi_display* display = nullptr;
};

}  // namespace

TEST_F(text_painter_test, GlyphRunsMatchDrawTextInEveryPalette) {
  for (const palette_id id : {palette_id::standard, palette_id::bright, palette_id::zmud, palette_id::gmud}) {
    display->core.set_palette(id);
    display->clear_display();
    show(coloured_sample());
    expect_same_pixels(palette_name(id));
  }
}

TEST_F(text_painter_test, GlyphRunsMatchDrawTextUnderASelection) {
  show(coloured_sample());
  text_selection& s = select_across_runs();
  const int last = display->text->store.last_line();
  expect_same_pixels("selection");
  // A clicked link is selected the same way: a part of one line.
  s.start_line = s.end_line = last - 3;
  s.start_column = 4, s.end_column = 29;
  expect_same_pixels("link");
}

TEST_F(text_painter_test, GlyphRunsMatchDrawTextInAProportionalFont) {
  const wxFont proportional(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "DejaVu Sans");
  display->set_display_font(proportional);
  show(coloured_sample());
  ASSERT_NE(display->text->store.char_width('i'), display->text->store.char_width('W'));
  // Its kerning moves glyphs off the width table's positions, so its runs
  // are shaped by the toolkit as before.
  expect_same_pixels("proportional", false);
}

// Under X the text view keeps its frames in the X server. The window shows
// them, and they are the pictures a bitmap drawn in the client holds.
TEST_F(text_painter_test, FramesKeptInTheServerLookLikeBitmapFrames) {
  show(coloured_sample());
  select_across_runs();
  kest_textctrl& text = *display->text;
  const long batched_before = text.painter().batched_runs();
  text.redraw_now();
#ifdef __WXGTK__
  EXPECT_TRUE(text.drawn_in_server());
  // On X the runs of each colour go to the server together.
  EXPECT_GT(text.painter().batched_runs(), batched_before + 20);
#endif
  const wxImage kept = text.back_buffer().ConvertToImage();
  ASSERT_GT(lit_pixels(kept), 2000);
  EXPECT_TRUE(pump_until([&] { return differing_pixels(on_screen(&text), kept) == 0; }))
      << differing_pixels(on_screen(&text), kept) << " pixels on screen differ from the frame";

  text.keep_buffer_in_server(false);
  text.redraw_now();
  EXPECT_FALSE(text.drawn_in_server());
  wxPoint first(-1, -1);
  EXPECT_EQ(differing_pixels(text.back_buffer().ConvertToImage(), kept, &first), 0)
      << "first difference at (" << first.x << ", " << first.y << ")";
  // A new frame in the client replaces the server's on screen too.
  show("\x1b[1;32mgreen after the switch\n");
  text.redraw_now();
  const wxImage drawn = text.back_buffer().ConvertToImage();
  EXPECT_NE(differing_pixels(drawn, kept), 0);
  EXPECT_TRUE(pump_until([&] { return differing_pixels(on_screen(&text), drawn) == 0; }));
}

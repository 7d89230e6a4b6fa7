// A text view that keeps the rows its last frame still shows (moved inside
// its buffer when text scrolls in) and draws only the new ones: every frame
// must equal the same text drawn whole, and the screen must show it.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <functional>
#include <string>
#include <vector>

#include "display/kest_ansi_display.h"
#include "display/kest_text_font.h"
#include "gui/gui_support.h"

namespace {

int differing_pixels(const wxImage& a, const wxImage& b, wxPoint* first = nullptr) {
  if (a.GetSize() != b.GetSize()) return a.GetWidth() * a.GetHeight() + 1;
  int differing = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const bool same = a.GetRed(x, y) == b.GetRed(x, y) && a.GetGreen(x, y) == b.GetGreen(x, y) &&
                        a.GetBlue(x, y) == b.GetBlue(x, y);
      if (!same && differing++ == 0 && first) *first = wxPoint(x, y);
    }
  return differing;
}

// Lines in a colour each, numbered from `from`.
std::string coloured_lines(int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i)
    out += "\x1b[3" + std::to_string(1 + i % 7) + "mline " + std::to_string(i) + " of the scrolling text\n";
  return out;
}

// One step of a scenario: bytes from the server, then something the player
// does (nothing when empty).
struct step {
  std::string bytes;
  std::function<void(kest_ansi_display&)> action;
};

class text_frames_test : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "frames test", wxPoint(0, 0), wxSize(640, 720));
    // `shown` draws as the client does; `whole` draws every frame afresh.
    shown = make_display(0);
    whole = make_display(350);
    frame->Show();
    ASSERT_TRUE(display_caught_up());
  }
  void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }

  kest_ansi_display* make_display(int y) {
    auto* d = new kest_ansi_display(frame, wxID_ANY, default_text_font(), "frames display");
    d->init_display_colours(default_text_font());
    d->place_panel(0, y, 620, 340);
    return d;
  }

  void both(const std::function<void(kest_ansi_display&)>& action) {
    action(*shown);
    action(*whole);
  }

  static bool drawn(kest_ansi_display& d) {
    return !d.text->frame_waiting() && !(d.live && d.live->frame_waiting());
  }

  // The server's bytes as the session shows them: within a frame interval.
  void receive(const std::string& bytes) {
    both([&](kest_ansi_display& d) {
      d.parse_stream(bytes.data(), int(bytes.size()));
      d.show_received();
    });
    ASSERT_TRUE(pump_until([&] { return drawn(*shown) && drawn(*whole); }));
  }

  // The text pane (and the live pane while split) of `shown` against the
  // same drawn whole.
  void expect_same_as_whole(const std::string& what) {
    auto compare = [&](kest_textctrl* kept, kest_textctrl* fresh, const char* pane) {
      fresh->release_frames();
      fresh->redraw_now();
      wxPoint first(-1, -1);
      EXPECT_EQ(differing_pixels(kept->back_buffer().ConvertToImage(), fresh->back_buffer().ConvertToImage(), &first),
                0)
          << what << ", " << pane << ": first difference at (" << first.x << ", " << first.y << ")";
    };
    compare(shown->text, whole->text, "text");
    ASSERT_EQ(shown->split(), whole->split()) << what;
    if (shown->split()) compare(shown->live, whole->live, "live pane");
  }

  wxFrame* frame = nullptr;
  kest_ansi_display* shown = nullptr;
  kest_ansi_display* whole = nullptr;
};

}  // namespace

// After a few new lines a frame draws those lines, not the whole screen;
// while the view is held, the history draws nothing and the live pane only
// the new lines.
TEST_F(text_frames_test, AFrameDrawsOnlyTheLinesThatCameIn) {
  receive(coloured_lines(0, 60));
  ASSERT_GT(shown->text->store.visible_lines(), 15);
  const long before = shown->text->painter().glyph_runs();
  receive(coloured_lines(60, 3));
  // The three lines and the newest (empty) line of the last frame.
  EXPECT_LE(shown->text->painter().glyph_runs() - before, 4);
  expect_same_as_whole("following");

  both([](kest_ansi_display& d) {
    d.set_split_scrollback(true);
    d.hold();
    d.page_up();
  });
  ASSERT_TRUE(display_caught_up());
  ASSERT_TRUE(shown->split());
  const long history_before = shown->text->painter().glyph_runs();
  const long live_before = shown->live->painter().glyph_runs();
  receive(coloured_lines(63, 2));
  EXPECT_GT(shown->live->painter().glyph_runs(), live_before) << "the live pane drew the new lines";
  EXPECT_LE(shown->live->painter().glyph_runs() - live_before, 3);
  EXPECT_EQ(shown->text->painter().glyph_runs(), history_before) << "the held history is as it was";
  expect_same_as_whole("held and split");
}

TEST_F(text_frames_test, EveryFrameEqualsTheSameTextDrawnWhole) {
  const auto select = [](kest_ansi_display& d) {
    text_selection& s = d.text->store.selection;
    const int last = d.text->store.last_line();
    s.active = true;
    s.start_line = last - 5, s.start_column = 2;
    s.end_line = last - 3, s.end_column = 9;
  };
  struct scenario {
    const char* name;
    std::function<void(kest_ansi_display&)> setup;
    std::vector<step> steps;
  };
  const std::vector<scenario> scenarios = {
      {"following",
       nullptr,
       {{coloured_lines(0, 30), nullptr},
        {coloured_lines(30, 1), nullptr},
        {coloured_lines(31, 5), nullptr},
        {"\x1b[1;33mHP 100 MV 80> ", nullptr},
        {"look\n" + coloured_lines(36, 2), nullptr},
        {"\x1b[4munderlined\x1b[0m and plain\n", nullptr},
        {coloured_lines(38, 40), nullptr},
        {coloured_lines(78, 2), nullptr}}},
      {"old lines dropped past the limit",
       [](kest_ansi_display& d) { d.set_options({palette_id::standard, 40}); },
       {{coloured_lines(0, 39), nullptr},
        {coloured_lines(39, 3), nullptr},
        {coloured_lines(42, 19), nullptr},
        {coloured_lines(61, 2), nullptr}}},
      {"letters past ASCII and italics",
       nullptr,
       {{coloured_lines(0, 30), nullptr},
        {"Fjörd Ærø \xe6\x97\xa5\xe6\x9c\xac\n", nullptr},
        {coloured_lines(30, 2), nullptr},
        {"\x1b[3mslanted words\x1b[23m\n", nullptr},
        {coloured_lines(32, 30), nullptr},
        {coloured_lines(62, 3), nullptr}}},
      {"selection while following",
       nullptr,
       {{coloured_lines(0, 30), select}, {coloured_lines(30, 2), nullptr}, {"", select}, {coloured_lines(32, 1), nullptr}}},
      {"held, split, scrolled by lines",
       [](kest_ansi_display& d) { d.set_split_scrollback(true); },
       {{coloured_lines(0, 80),
         [](kest_ansi_display& d) {
           d.hold();
           d.page_up();
         }},
        {coloured_lines(80, 2), [](kest_ansi_display& d) { d.line_up(3); }},
        {coloured_lines(82, 1), [](kest_ansi_display& d) { d.line_down(1); }},
        {coloured_lines(83, 4), nullptr},
        {coloured_lines(87, 1), [](kest_ansi_display& d) { d.follow(); }},
        {coloured_lines(88, 2), nullptr}}},
      {"first line at the top",
       [](kest_ansi_display& d) { d.make_top_anchored(); },
       {{coloured_lines(0, 5), nullptr}, {coloured_lines(5, 3), nullptr}, {coloured_lines(8, 30), nullptr}}},
  };
  for (const scenario& s : scenarios) {
    both([](kest_ansi_display& d) {
      d.set_options({});
      d.set_split_scrollback(false);
      d.follow();
      d.clear_display();
    });
    if (s.setup) both(s.setup);
    int n = 0;
    for (const step& st : s.steps) {
      receive(st.bytes);
      if (st.action) {
        both(st.action);
        both([](kest_ansi_display& d) { d.refresh_display(); });
        ASSERT_TRUE(display_caught_up());
      }
      expect_same_as_whole(std::string(s.name) + ", step " + std::to_string(++n));
    }
    // What the window shows is the frame.
    EXPECT_TRUE(pump_until([&] {
      return differing_pixels(on_screen(shown->text), shown->text->back_buffer().ConvertToImage()) == 0;
    })) << s.name << ": on screen";
  }
}

// Text that moves on by a screen or more between two frames cannot be read
// line by line: the next frame of the stream comes later. A few lines bring
// the usual interval back.
TEST_F(text_frames_test, AScreenOfNewTextSpacesTheNextFrame) {
  const struct {
    int lines;
    int interval;
  } cases[] = {
      {60, kest_embedded_window::replaced_frame_interval_ms},
      {3, kest_embedded_window::frame_interval_ms},
      {2, kest_embedded_window::frame_interval_ms},
      {45, kest_embedded_window::replaced_frame_interval_ms},
      {1, kest_embedded_window::frame_interval_ms},
  };
  ASSERT_LT(shown->text->store.visible_lines(), 45);
  int from = 0;
  for (const auto& c : cases) {
    receive(coloured_lines(from, c.lines));
    from += c.lines;
    EXPECT_EQ(shown->text->frame_interval(), c.interval) << c.lines << " lines";
  }
}

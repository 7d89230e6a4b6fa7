// The scrollback store: cleaning, splitting and wrapping appended text, the
// re-wrap of the whole history, clearing, the chunk pool, and the view's
// questions (hit test, selected text, links).
#include "display/text_store.h"
#include "text/charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/random.h"
#include "display/debug_fill.h"

namespace {

constexpr int char_px = 8;
constexpr int line_px = 10;

// Every character 8 px wide; the panel is 10 characters wide, 5 lines high.
struct store_fixture : ::testing::Test {
  text_store s;
  store_fixture() { set_width_table(s, 10); }

  static void set_width_table(text_store& store, int panel_chars, int wide_w = char_px) {
    std::array<int, 256> w{};
    for (int i = 1; i < 127; ++i) w[size_t(i)] = char_px;
    w['W'] = wide_w;
    store.set_metrics(w, line_px);
    store.set_panel_size(panel_chars * char_px, 5 * line_px);
  }

  // Each line's text, with "$" after a line that a line feed ended.
  static std::vector<std::string> lines(const text_store& store) {
    std::vector<std::string> out;
    for (int n = 0; n <= store.last_line(); ++n) {
      const text_line l = store.line(n);
      std::string t;
      for (const text_chunk& c : l.chunks) t += c.view();
      if (l.hard_break) t += "$";
      out.push_back(t);
    }
    return out;
  }
  std::vector<std::string> lines() const { return lines(s); }
};

using strings = std::vector<std::string>;

// ---------------------------------------------------------------- cleaning

TEST_F(store_fixture, LeadingLineFeedsDroppedOnlyAtTheStart) {
  s.set_wrap_enabled(false);
  s.append_text("\n\nabc");
  EXPECT_EQ(lines(), (strings{"abc"}));
  s.append_text("\n");
  EXPECT_EQ(lines(), (strings{"abc$", ""}));
  EXPECT_EQ(s.last_line(), 1);
  s.append_text("\n\nx");
  EXPECT_EQ(lines(), (strings{"abc$", "$", "$", "x"}));

  // The first append clears the flag even when it had no line feed.
  text_store t;
  t.append_text("x");
  t.append_text("\ny");
  EXPECT_EQ(lines(t), (strings{"x$", "y"}));

  // A clear sets it again.
  s.clear_store();
  s.append_text("\n\nabc");
  EXPECT_EQ(lines(), (strings{"abc"}));
}

TEST_F(store_fixture, TabsExpandToTheNextMultipleOfEightAcrossAppends) {
  s.set_wrap_enabled(false);
  struct tab_case {
    std::vector<std::string> appends;
    strings expected;
    int column;
  } cases[] = {
      {{"abcde\tX"}, {"abcde   X"}, 9},
      {{"abcdefgh\tX"}, {"abcdefgh        X"}, 17},
      {{"\t"}, {"        "}, 8},
      {{"abc", "\tX"}, {"abc     X"}, 9},         // the column is carried over
      {{"abc\n", "\tX"}, {"abc$", "        X"}, 9},  // and reset by a line feed
      {{"abc\r", "\tX"}, {"abc\r        X"}, 9},  // or a carriage return, which is kept
      {{"a\tb\tc"}, {"a       b       c"}, 17},
  };
  for (const tab_case& c : cases) {
    text_store t;
    t.set_wrap_enabled(false);
    for (const std::string& a : c.appends) t.append_text(a);
    EXPECT_EQ(lines(t), c.expected) << c.appends.back();
    EXPECT_EQ(t.column(), c.column) << c.appends.back();
  }
}

TEST(Transliteration, HighBytesBecomePlainCharacters) {
  const std::pair<unsigned char, char> cases[] = {
      {0x80, 'E'}, {0x81, ' '}, {0x84, '"'}, {0x8E, 'Z'}, {0x93, '"'}, {0x9F, 'Y'}, {0xA6, '|'},
      {0xA9, 'C'}, {0xB4, '\''}, {0xB7, '.'}, {0xBF, '?'}, {0xC0, 'A'}, {0xC7, 'C'}, {0xD0, 'D'},
      {0xD7, 'x'}, {0xDF, 'S'}, {0xE9, 'e'}, {0xF1, 'n'}, {0xF7, '/'}, {0xFE, 'p'}, {0xFF, 'y'},
      {'a', 'a'},  {0x7F, 0x7F},
  };
  for (auto [in, out] : cases) EXPECT_EQ(transliterate(in), out) << int(in);
  for (int c = 0x80; c < 0x100; ++c) {
    const unsigned char t = static_cast<unsigned char>(transliterate(static_cast<unsigned char>(c)));
    EXPECT_TRUE(t >= 0x20 && t < 0x7F) << c;
  }
}

// Stored text is UTF-8: a character is kept as it is and counts one
// column; a byte that forms none becomes U+FFFD, never nothing.
TEST_F(store_fixture, StoreKeepsCharactersAndReplacesBytesThatFormNone) {
  s.append_text("\xE9t\xc3\xa9\t|");
  EXPECT_EQ(lines(), (strings{"\xef\xbf\xbdt\xc3\xa9     |"}));
  EXPECT_EQ(s.column(), 9);
}

TEST_F(store_fixture, OneAppendKeepsAtMost7999BytesButTheColumnAdvances) {
  s.set_wrap_enabled(false);
  s.append_text(std::string(8005, 'a'));
  EXPECT_EQ(lines(), (strings{std::string(7999, 'a')}));
  EXPECT_EQ(s.column(), 8005);

  // The cut counts tab spaces and line feeds; a dropped line feed breaks nothing.
  text_store t;
  t.set_wrap_enabled(false);
  t.append_text("\t" + std::string(7990, 'b') + "\ncd");
  EXPECT_EQ(lines(t), (strings{"        " + std::string(7990, 'b') + "$", ""}));
  text_store u;
  u.set_wrap_enabled(false);
  u.append_text(std::string(7999, 'b') + "\ncd");
  EXPECT_EQ(lines(u), (strings{std::string(7999, 'b')}));
  EXPECT_EQ(u.column(), 2);
}

// ---------------------------------------------------------------- wrapping

TEST_F(store_fixture, WrapsWhereTheLineReachesThePanelWidth) {
  struct wrap_case {
    const char* text;
    strings expected;
  } cases[] = {
      {"aaaaaaaaa", {"aaaaaaaaa"}},                           // 72 px: fits
      {"aaaaaaaaaa", {"aaaaaaaaa", "a"}},                     // exactly 80 px is too wide
      {"hello world foo", {"hello ", "world foo"}},           // after the last blank
      {"abcdefghi jk", {"abcdefghi ", "jk"}},                 // the overflowing blank stays up
      {"abcdefghijklmnopqrstuvwxy", {"abcdefghi", "jklmnopqr", "stuvwxy"}},
      {"a b c d e f g h i j k", {"a b c d e ", "f g h i j ", "k"}},
      {"one two\nthree four five", {"one two$", "three ", "four five"}},
  };
  for (const wrap_case& c : cases) {
    text_store t;
    set_width_table(t, 10);
    t.append_text(c.text);
    EXPECT_EQ(lines(t), c.expected) << c.text;
  }
}

TEST_F(store_fixture, WrapsAcrossPiecesUntilTheNewestLineFits) {
  const rgb red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200};
  s.set_colours(red, colours::black);
  s.append_text("abc ");
  s.set_colours(green, colours::grey64);
  s.append_text("defgh");
  EXPECT_EQ(lines(), (strings{"abc defgh"}));
  s.set_colours(blue, colours::black);
  s.append_text("ijklm");
  // "abc defghi" reaches 80 px at "i": the break goes after the blank. The
  // rest, "defghijklm", is 80 px again and has no blank: before the "m".
  EXPECT_EQ(lines(), (strings{"abc ", "defghijkl", "m"}));

  struct piece {
    std::string text;
    rgb fg, bg;
    int width;
  };
  auto pieces = [&](int n) {
    std::vector<piece> out;
    for (const text_chunk& c : s.line(n).chunks) out.push_back({std::string(c.view()), c.foreground, c.background, c.width});
    return out;
  };
  auto same = [](const std::vector<piece>& a, const std::vector<piece>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].text != b[i].text || a[i].fg != b[i].fg || a[i].bg != b[i].bg || a[i].width != b[i].width) return false;
    return true;
  };
  EXPECT_TRUE(same(pieces(0), {{"abc ", red, colours::black, 32}}));
  EXPECT_TRUE(same(pieces(1), {{"defgh", green, colours::grey64, 40}, {"ijkl", blue, colours::black, 32}}));
  EXPECT_TRUE(same(pieces(2), {{"m", blue, colours::black, 8}}));
  EXPECT_FALSE(s.line(0).hard_break);
  EXPECT_FALSE(s.line(1).hard_break);

  // The next piece carries on the newest line.
  s.append_text("nop\n");
  EXPECT_EQ(lines(), (strings{"abc ", "defghijkl", "mnop$", ""}));
  EXPECT_TRUE(same(pieces(2), {{"mnop", blue, colours::black, 32}}));
}

TEST_F(store_fixture, FirstCharacterWiderThanThePanelIsNeverBroken) {
  set_width_table(s, 10, 100);
  s.append_text("Wabcdefghijklmn");
  s.append_text("opq rst");
  EXPECT_EQ(lines(), (strings{"Wabcdefghijklmnopq rst"}));
  s.append_text("\nabcdefghijk");
  EXPECT_EQ(lines(), (strings{"Wabcdefghijklmnopq rst$", "abcdefghi", "jk"}));
}

TEST_F(store_fixture, WithoutWrapLinesBreakOnlyAtLineFeeds) {
  s.set_wrap_enabled(false);
  s.append_text(std::string(30, 'x') + " " + std::string(30, 'y'));
  s.append_text("\nshort");
  EXPECT_EQ(lines(), (strings{std::string(30, 'x') + " " + std::string(30, 'y') + "$", "short"}));
}

TEST_F(store_fixture, SameColouredNeighboursShareAChunk) {
  s.set_wrap_enabled(false);
  s.append_text("ab");
  s.append_text("cd");  // same colours, bytes follow: one chunk
  s.set_colours(colours::grey64, colours::black);
  s.append_text("ef");
  ASSERT_EQ(s.line(0).chunks.size(), 2u);
  EXPECT_EQ(s.line(0).chunks[0].view(), "abcd");
  EXPECT_EQ(s.line(0).chunks[0].width, 4 * char_px);
  EXPECT_EQ(s.line(0).chunks[1].view(), "ef");
  EXPECT_EQ(s.memory_use().chunks, 2u);
}

TEST_F(store_fixture, LongSameColouredLineReadsBackExactly) {
  // Megabytes in one colour on one line: however the store keeps the bytes,
  // the chunks must give back exactly what went in.
  s.set_wrap_enabled(false);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string piece(1000, char('a' + i % 26));
    piece[0] = char('0' + i % 10);
    s.append_text(piece);
    expected += piece;
  }
  std::string got;
  for (const text_chunk& c : s.line(0).chunks) got += c.view();
  EXPECT_TRUE(got == expected) << got.size() << " bytes read back for " << expected.size();
  EXPECT_EQ(s.memory_use().text_bytes, expected.size());
}

TEST_F(store_fixture, ViewLineFollowsTheNewestLineUnlessHeldOrTopAnchored) {
  s.append_text("a\nb\nc");
  EXPECT_EQ(s.view_line, 2);
  s.append_text("defghijklmnop");  // a wrap moves it too
  EXPECT_EQ(s.view_line, 3);
  s.held = true;
  s.append_text("\nx");
  EXPECT_EQ(s.view_line, 3);
  EXPECT_EQ(s.last_line(), 4);

  text_store top;
  top.top_anchored = true;
  top.append_text("a\nb\nc");
  EXPECT_EQ(top.view_line, 0);
}

// ---------------------------------------------------------------- re-wrap

// MUD-like text: coloured pieces cut anywhere, blank lines, long words, tabs
// and text beyond 0x7F.
void append_mud_text(text_store& store, uint32_t seed) {
  random_generator r;
  r.seed(seed);
  const rgb palette[] = {colours::white, rgb{200, 0, 0}, rgb{0, 200, 0}, rgb{0, 0, 200}};
  const char* words[] = {"the", "goblin", "hits", "you", "\t", "\xE9p\xE9", "\n", "\n\n", "antidisestablishment", ","};
  for (int piece = 0; piece < 400; ++piece) {
    std::string text;
    const int n = r.next_below(6) + 1;
    for (int i = 0; i < n; ++i) {
      text += words[r.next_below(10)];
      if (r.next_below(3)) text += ' ';
    }
    store.set_colours(palette[r.next_below(4)], palette[r.next_below(2)]);
    store.append_text(text);
  }
}

// Per line: each character with its colours, and how the line ended.
struct styled_line {
  std::string text;
  std::vector<uint32_t> colours;
  bool hard_break = false;
  bool operator==(const styled_line&) const = default;
};
std::vector<styled_line> styled(const text_store& store) {
  std::vector<styled_line> out;
  for (int n = 0; n <= store.last_line(); ++n) {
    styled_line l;
    for (const text_chunk& c : store.line(n).chunks) {
      int width = 0;
      // Character by character (stored text is UTF-8).
      for (int i = 0; i < c.length;) {
        const int n = utf8_length(c.text + i, size_t(c.length - i));
        width += store.text_width(c.text + i, n);
        i += n;
      }
      EXPECT_EQ(c.width, width);
      l.text += c.view();
      l.colours.insert(l.colours.end(), size_t(c.length), c.foreground.value << 8 ^ c.background.value);
    }
    l.hard_break = store.line(n).hard_break;
    out.push_back(l);
  }
  return out;
}

// A proportional font: 3 to 11 px, by character.
void set_proportional_table(text_store& store, int panel_px) {
  std::array<int, 256> w{};
  for (int i = 1; i < 127; ++i) w[size_t(i)] = 3 + i % 9;
  store.set_metrics(w, line_px);
  store.set_panel_size(panel_px, 5 * line_px);
}

TEST_F(store_fixture, RewrapGivesTheLinesAFreshAppendAtThatWidthGives) {
  // Past 20000 px every line of the sample fits whole: those re-wraps keep
  // the finished lines and lay out only the newest again.
  const int widths[] = {80, 24, 8, 200, 640, 57, 11, 20000, 20500, 19990, 80};
  for (bool wrap : {true, false}) {
    text_store rewrapped;
    set_proportional_table(rewrapped, 80);
    rewrapped.set_wrap_enabled(wrap);
    append_mud_text(rewrapped, 42);
    for (int w : widths) {
      set_proportional_table(rewrapped, w);
      rewrapped.rebuild_lines();
      text_store fresh;
      set_proportional_table(fresh, w);
      fresh.set_wrap_enabled(wrap);
      append_mud_text(fresh, 42);
      ASSERT_EQ(styled(rewrapped), styled(fresh)) << "width " << w << " wrap " << wrap;
      EXPECT_EQ(rewrapped.view_line, rewrapped.last_line());
      EXPECT_LE(rewrapped.memory_use().chunks, fresh.memory_use().chunks);
    }
  }
}

// Each line feed's worth of text, taken from the store's lines, wrapped
// again character by character the slow, obvious way: the store's lines,
// appended in coloured pieces or re-wrapped, must break at the same places.
TEST_F(store_fixture, BreaksWhereACharacterByCharacterWrapBreaks) {
  auto reference_wrap = [](const text_store& store, const std::string& text) {
    strings out;
    size_t pos = 0;
    for (;;) {
      // The first character that reaches the width.
      size_t m = pos;
      int sum = 0;
      // Character by character (stored text is UTF-8).
      auto length = [&](size_t at) { return size_t(utf8_length(text.data() + at, text.size() - at)); };
      while (m < text.size() && (sum += store.text_width(text.data() + m, int(length(m)))) < store.panel_width())
        m += length(m);
      if (m >= text.size() || m == pos) {
        out.push_back(text.substr(pos));
        return out;
      }
      const size_t blank = text.rfind(' ', m);
      const size_t cut = blank != std::string::npos && blank >= pos ? blank + 1 : m;
      out.push_back(text.substr(pos, cut - pos));
      pos = cut;
    }
  };
  auto expected = [&](const text_store& store) {
    strings out;
    std::string logical;
    for (int n = 0; n <= store.last_line(); ++n) {
      for (const text_chunk& c : store.line(n).chunks) logical += c.view();
      if (n < store.last_line() && !store.line(n).hard_break) continue;
      strings wrapped = reference_wrap(store, logical);
      if (n < store.last_line()) wrapped.back() += "$";
      out.insert(out.end(), wrapped.begin(), wrapped.end());
      logical.clear();
    }
    return out;
  };
  for (uint32_t seed : {7u, 42u, 1234u}) {
    for (int w : {80, 24, 8, 57, 200, 11, 640}) {
      text_store appended;
      set_proportional_table(appended, w);
      append_mud_text(appended, seed);
      EXPECT_EQ(lines(appended), expected(appended)) << "appended, width " << w << " seed " << seed;
      // The same text re-wrapped from another width.
      text_store rewrapped;
      set_proportional_table(rewrapped, w * 3 + 5);
      append_mud_text(rewrapped, seed);
      set_proportional_table(rewrapped, w);
      rewrapped.rebuild_lines();
      EXPECT_EQ(lines(rewrapped), lines(appended)) << "re-wrapped, width " << w << " seed " << seed;
    }
  }
}

// Finished lines that all fit are kept as they are; the unfinished newest
// line is laid out again and may wrap at the new width.
TEST_F(store_fixture, RewrapKeepsFittingLinesAndWrapsTheNewestAgain) {
  // Two whole lines, then an unfinished one in two colours.
  auto append_sample = [](text_store& store) {
    store.append_text("abc\nde fgh\n");
    store.set_colours(rgb{200, 0, 0}, colours::black);
    store.append_text("ijkl mnop ");
    store.set_colours(rgb{0, 200, 0}, colours::black);
    store.append_text("qrst uvw");
  };
  set_width_table(s, 40);
  append_sample(s);
  ASSERT_EQ(lines(), (strings{"abc$", "de fgh$", "ijkl mnop qrst uvw"}));
  s.held = true;
  set_width_table(s, 12);
  s.rebuild_lines();
  EXPECT_EQ(lines(), (strings{"abc$", "de fgh$", "ijkl mnop ", "qrst uvw"}));
  EXPECT_EQ(s.view_line, 0) << "held: the re-wrap does not bring it back";
  text_store fresh;
  set_width_table(fresh, 12);
  append_sample(fresh);
  EXPECT_EQ(styled(s), styled(fresh));
  // More text carries on from the re-laid newest line.
  s.append_text("\nxyz");
  EXPECT_EQ(lines(), (strings{"abc$", "de fgh$", "ijkl mnop ", "qrst uvw$", "xyz"}));
}

TEST_F(store_fixture, RewrapAfterANewFontMeasuresAgain) {
  s.append_text("abcd efgh ijkl");
  EXPECT_EQ(lines(), (strings{"abcd efgh ", "ijkl"}));
  std::array<int, 256> w{};
  for (int i = 1; i < 127; ++i) w[size_t(i)] = 16;  // twice as wide
  s.set_metrics(w, 12);
  s.rebuild_lines();
  EXPECT_EQ(lines(), (strings{"abcd ", "efgh ", "ijkl"}));
  EXPECT_EQ(s.line(2).chunks[0].width, 64);
}

TEST_F(store_fixture, RewrapDropsTheSelectionAndAsksForARepaint) {
  s.append_text("abc\ndef");
  s.selection.active = true;
  s.selection.end_line = 1;
  s.held = true;
  s.view_line = 1;
  s.rebuild_lines();
  EXPECT_FALSE(s.selection.active);
  EXPECT_EQ(s.selection.end_line, 0);
  EXPECT_TRUE(s.repaint_requested);
  EXPECT_EQ(s.view_line, 0);  // held: the re-wrap does not bring it back
}

// ---------------------------------------------------------------- clear

TEST_F(store_fixture, ClearDropsTextButKeepsTheLineIndex) {
  s.append_text("abc\n\tdef\nghi");
  const int capacity = s.line_index_capacity();
  s.selection = {false, true, 0, 1, 2, 2, 0, 1, 2, 2};
  s.clear_store();
  EXPECT_EQ(s.last_line(), 0);
  EXPECT_EQ(s.column(), 0);
  EXPECT_EQ(s.view_line, 0);
  EXPECT_FALSE(s.selection.active);
  EXPECT_EQ(s.selection.end_column, 0);
  EXPECT_TRUE(s.repaint_requested);
  ASSERT_TRUE(s.line(0));
  EXPECT_TRUE(s.line(0).chunks.empty());
  EXPECT_FALSE(s.line(0).hard_break);
  EXPECT_EQ(s.line_index_capacity(), capacity);
  EXPECT_EQ(s.memory_use().chunks, 0u);
  EXPECT_EQ(s.memory_use().text_bytes, 0u);
  s.append_text("x\ty");
  EXPECT_EQ(lines(), (strings{"x       y"}));
}

// The index holds the finished lines (the newest line is kept apart).
TEST(LineIndex, FinishingLine65536GrowsTheIndexKeepingOldEntries) {
  text_store s;
  s.set_wrap_enabled(false);
  EXPECT_EQ(s.line_index_capacity(), 65536);
  s.append_text("first\n");
  for (int i = 1; i < 65534; ++i) s.append_text("\n");
  s.append_text("last before\n");
  s.append_text("\n");
  ASSERT_EQ(s.last_line(), 65536);
  EXPECT_EQ(s.line_index_capacity(), 65536);

  s.append_text("last\n");
  EXPECT_EQ(s.last_line(), 65537);
  EXPECT_EQ(s.line_index_capacity(), 131072);
  EXPECT_EQ(s.line_text(65536), "last");
  EXPECT_EQ(s.line_text(0), "first");
  EXPECT_EQ(s.line_text(65534), "last before");
  EXPECT_TRUE(s.line(65535).hard_break);
  EXPECT_TRUE(s.line(65537));
  EXPECT_FALSE(s.line(65538));
}

// ---------------------------------------------------------------- how lines are kept

// Finished lines name their colours by number up to a limit and spell them
// out past it; both must read back exactly, as must pieces whose bytes lie
// far apart or backwards in memory (the store's own copies between bytes it
// was told to keep in place).
TEST(KeptLines, ColoursAndScatteredPiecesReadBackExactly) {
  text_store s;
  s.set_wrap_enabled(false);
  auto kept = std::make_shared<std::string>();
  kept->reserve(1 << 20);
  const std::shared_ptr<const void> keeper = kept;
  std::vector<std::pair<std::string, uint32_t>> expected;  // per line: text, colour of its last piece
  for (int i = 0; i < 6000; ++i) {
    const rgb fg(uint32_t(i) * 2654435761u), bg(uint32_t(i) * 40503u);
    s.set_colours(fg, bg);
    std::string line = "#" + std::to_string(i);
    // Alternately kept in place and copied (a tab makes the store clean it),
    // so consecutive pieces jump between far-apart blocks.
    if (i % 2) {
      const size_t at = kept->size();
      kept->append(line);
      s.append_text(std::string_view(kept->data() + at, line.size()), keeper);
    } else {
      s.append_text(line + "\t");
      line += std::string(8 - line.size() % 8, ' ');
    }
    s.set_colours(bg, fg);
    s.append_text("x\n");
    expected.push_back({line + "x", bg.value});
  }
  ASSERT_EQ(s.last_line(), 6000);
  for (int n = 0; n < 6000; ++n) {
    const text_line l = s.line(n);
    ASSERT_TRUE(l && l.hard_break);
    ASSERT_EQ(s.line_text(n), expected[size_t(n)].first) << n;
    ASSERT_EQ(l.chunks.back().foreground.value, expected[size_t(n)].second) << n;
    ASSERT_EQ(l.chunks.front().background.value, expected[size_t(n)].second) << n;
  }
}

TEST(KeptLines, BytesKeptInPlaceAreHeldUntilTheClear) {
  text_store s;
  s.set_metrics(std::array<int, 256>{}, 10);
  std::weak_ptr<std::string> watch;
  {
    auto bytes = std::make_shared<std::string>("held in place\nand here");
    watch = bytes;
    s.append_text(*bytes, bytes);
  }
  ASSERT_FALSE(watch.expired()) << "the store dropped bytes it still shows";
  EXPECT_EQ(s.line_text(0), "held in place");
  EXPECT_EQ(s.line_text(1), "and here");
  EXPECT_EQ(s.memory_use().text_bytes, 0u) << "kept bytes are not copied";
  s.clear_store();
  EXPECT_TRUE(watch.expired());
}

TEST(KeptLines, TextThatNeedsCleaningIsCopiedEvenWithAKeeper) {
  text_store s;
  s.set_metrics(std::array<int, 256>{}, 10);
  auto bytes = std::make_shared<std::string>("a\tb\xe9");
  s.append_text(*bytes, bytes);
  bytes->assign(bytes->size(), '?');
  EXPECT_EQ(s.line_text(0), "a       b\xef\xbf\xbd");
  EXPECT_EQ(bytes.use_count(), 1) << "nothing of it is kept in place";
}

// ---------------------------------------------------------------- the scrollback limit

// Appends "line 0\n" .. "line n-1\n" in one or more appends.
void append_numbered(text_store& store, int from, int to) {
  for (int i = from; i < to; ++i) store.append_text("line " + std::to_string(i) + "\n");
}

TEST_F(store_fixture, TheLimitKeepsTheNewestLinesAndDropsTheOldest) {
  struct row {
    int limit, appended;
  };
  const row rows[] = {{1, 5}, {3, 40}, {8, 9}, {100, 1000}, {100, 101}};
  for (const row& r : rows) {
    text_store t;
    set_width_table(t, 10);
    t.set_line_limit(r.limit);
    append_numbered(t, 0, r.appended);
    const int kept = t.last_line();  // the last line is the empty one after the final line feed
    EXPECT_GE(kept, r.limit - 1) << r.limit;
    EXPECT_LE(kept + 1, r.limit + std::max(r.limit / 2, 1)) << r.limit;
    EXPECT_EQ(t.line_text(kept - 1), "line " + std::to_string(r.appended - 1));
    EXPECT_EQ(t.line_text(0), "line " + std::to_string(r.appended - kept)) << "the oldest go first";
    EXPECT_EQ(t.dropped_lines(), r.appended - kept);
  }
  // No limit: every line stays (and 0 turns a limit off).
  s.set_line_limit(0);
  append_numbered(s, 0, 500);
  EXPECT_EQ(s.last_line(), 500);
  EXPECT_EQ(s.line_text(0), "line 0");
  // Lowering the limit drops at once.
  s.set_line_limit(10);
  EXPECT_EQ(s.last_line() + 1, 10);
  EXPECT_EQ(s.line_text(0), "line 491");
}

TEST_F(store_fixture, TheLimitKeepsTheViewAndTheSelectionOnTheirText) {
  s.set_line_limit(40);
  append_numbered(s, 0, 45);
  // Held on "line 30", with "ne 32" to "line 3" selected.
  s.held = true;
  s.view_line = 30;
  s.selection.active = true;
  s.selection.start_line = s.selection.anchor_line = 32;
  s.selection.start_column = s.selection.anchor_column = 2;
  s.selection.end_line = s.selection.cursor_line = 33;
  s.selection.end_column = s.selection.cursor_column = 5;
  const std::string viewed = s.line_text(s.view_line);
  const std::string selected = selected_text(s);
  ASSERT_EQ(selected, "ne 32\r\nline 3");
  const int64_t dropped = s.dropped_lines();
  append_numbered(s, 45, 60);  // past the limit and its slack: lines go
  ASSERT_GT(s.dropped_lines(), dropped);
  EXPECT_EQ(s.line_text(s.view_line), viewed);
  EXPECT_EQ(selected_text(s), selected);
  EXPECT_EQ(s.line_text(s.last_line() - 1), "line 59");
  // A selection whose lines all went is dropped; one that began in them
  // keeps what is left.
  s.selection.start_line = s.selection.anchor_line = 0;
  s.selection.start_column = s.selection.anchor_column = 0;
  s.selection.end_line = s.selection.cursor_line = 1;
  s.selection.end_column = s.selection.cursor_column = 99;
  append_numbered(s, 60, 85);
  EXPECT_FALSE(s.selection.active);
  s.selection.active = true;
  s.selection.start_line = s.selection.anchor_line = 1;
  s.selection.start_column = s.selection.anchor_column = 0;
  s.selection.end_line = s.selection.cursor_line = s.last_line() - 1;
  s.selection.end_column = s.selection.cursor_column = 99;
  append_numbered(s, 85, 110);
  EXPECT_TRUE(s.selection.active);
  EXPECT_EQ(s.selection.start_line, 0);
  EXPECT_EQ(selected_text(s).substr(selected_text(s).size() - 7), "line 84");
}

// Lines whose pieces come from the caller's bytes and from the store's own
// copies, in several colours, read back the same after older lines went.
TEST(ScrollbackLimit, KeptLinesReadBackExactlyAfterADrop) {
  text_store s;
  s.set_metrics(std::array<int, 256>{}, 10);
  s.set_line_limit(4);
  auto kept = std::make_shared<std::string>("kept in place, ");
  const rgb red(0xAA0000), blue(0x0000AA);
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    s.set_colours(i % 2 ? red : blue, colours::black);
    s.append_text(*kept, kept);
    s.set_colours(red, colours::black);
    s.append_text("cleaned\t" + std::to_string(i) + "\xc3\xa9\n");
    expected.push_back("kept in place, cleaned  " + std::to_string(i) + "\xc3\xa9");  // the tab reaches column 24
  }
  ASSERT_GT(s.dropped_lines(), 0);
  for (int n = 0; n < s.last_line(); ++n) {
    const size_t i = size_t(s.dropped_lines() + n);
    EXPECT_EQ(s.line_text(n), expected[i]) << n;
    const text_line l = s.line(n);
    ASSERT_FALSE(l.chunks.empty());
    EXPECT_EQ(l.chunks.front().foreground, i % 2 ? red : blue) << n;
    EXPECT_EQ(l.chunks.back().foreground, red) << n;
    EXPECT_TRUE(l.hard_break);
  }
  EXPECT_EQ(kept.use_count(), 1) << "the store copied what it kept";
}

// A server that never sends a line feed: the memory stays bounded whether
// the lines wrap at the panel, never wrap, or the panel is narrower than a
// character (where a line is never broken). Counted as the store's own
// figures after 100 and after 1000 appends of 1000 bytes.
TEST(ScrollbackLimit, MemoryStaysBoundedWithoutLineFeeds) {
  struct row {
    const char* name;
    bool wrap;
    int panel_width;
  };
  const row rows[] = {{"wrapping", true, 80}, {"no wrap", false, 80}, {"narrow panel", true, 1}};
  for (const row& r : rows) {
    for (const bool kept_in_place : {false, true}) {
      text_store t;
      std::array<int, 256> w{};
      for (int i = 1; i < 127; ++i) w[size_t(i)] = 8;
      t.set_metrics(w, 10);
      t.set_panel_size(r.panel_width, 50);
      t.set_wrap_enabled(r.wrap);
      t.set_line_limit(20);
      const std::string chunk(1000, 'x');
      std::weak_ptr<std::string> first;
      size_t after_100 = 0;
      for (int i = 0; i < 1000; ++i) {
        auto bytes = std::make_shared<std::string>(chunk);
        if (i == 0) first = bytes;
        if (kept_in_place) t.append_text(*bytes, bytes);
        else t.append_text(*bytes);
        if (i == 99) after_100 = t.memory_use().total();
      }
      // A megabyte went in; what is held stays where a tenth of it was.
      const size_t bound = 128 * 1024;
      EXPECT_LE(after_100, bound) << r.name;
      EXPECT_LE(t.memory_use().total(), bound) << r.name;
      EXPECT_LE(t.memory_use().text_bytes, size_t(30 * text_store::line_byte_limit + 8000)) << r.name;
      EXPECT_LE(t.last_line() + 1, 30) << r.name;
      if (kept_in_place) {
        EXPECT_TRUE(first.expired()) << r.name << ": the text of dropped lines is let go";
      }
      // Every byte of the newest lines reads back.
      EXPECT_EQ(t.line_text(t.last_line() - 1), std::string(t.line_text(t.last_line() - 1).size(), 'x'));
    }
  }
}

// ---------------------------------------------------------------- hit test

TEST_F(store_fixture, HitTestFindsLineAndColumn) {
  s.append_text("line zero\none\ntwo\nthree\nfour\nfive");  // lines 0..5, view line 5
  // Panel 80 x 50, 10 px lines: the bottom line is drawn from y = 40.
  struct hit_case {
    int x, y;
    int line, column;
  } cases[] = {
      {0, 45, 5, 0},     // the newest line at the bottom
      {8, 45, 5, 0},     // the first character reaches x = 8
      {9, 45, 5, 1},
      {100, 45, 5, 4},   // right of the text: the line's length
      {3, 35, 4, 0},     // one line up
      {20, 0, 1, 2},     // top edge: view line - 4
      {20, -1, 0, 2},    // above the panel
      {20, -500, 0, 2},  // raised to line 0
      {20, 500, 5, 2},   // lowered to the last line
      {-1, 45, 4, 4},    // left of the panel: end of the line above
      {-5, 0, 0, 9},
  };
  for (const hit_case& c : cases) {
    const text_position p = hit_test(s, c.x, c.y);
    EXPECT_EQ(p.line, c.line) << c.x << "," << c.y;
    EXPECT_EQ(p.column, c.column) << c.x << "," << c.y;
  }

  s.top_anchored = true;
  s.view_line = 2;
  EXPECT_EQ(hit_test(s, 0, 0).line, 2);
  EXPECT_EQ(hit_test(s, 0, 19).line, 3);
  EXPECT_EQ(hit_test(s, 0, -1).line, 1);
  s.view_line = -3;  // a negative view line counts as 0
  EXPECT_EQ(hit_test(s, 0, 25).line, 2);
}

// ---------------------------------------------------------------- selection

TEST_F(store_fixture, SelectedTextJoinsSoftBreaksAndKeepsHardOnes) {
  s.append_text("hello world foo\nsecond line\nthird");
  ASSERT_EQ(lines(), (strings{"hello ", "world foo$", "second ", "line$", "third"}));
  struct selection_case {
    int start_line, start_column, end_line, end_column;
    const char* text;
  } cases[] = {
      {0, 1, 0, 3, "ell"},  // end column inclusive
      {0, 3, 0, 3, "l"},
      {0, 2, 1, 2, "llo wor"},                      // a soft break joins
      {1, 6, 2, 2, "foo\r\nsec"},                   // a hard break is CR LF
      {0, 0, 4, 4, "hello world foo\r\nsecond line\r\nthird"},
      {4, 2, 4, 99, "ird"},                         // past the end of the line
      {1, 9, 2, 0, "\r\ns"},                        // from beyond the end of a line
  };
  for (const selection_case& c : cases) {
    s.selection = {};
    s.selection.active = true;
    s.selection.start_line = c.start_line;
    s.selection.start_column = c.start_column;
    s.selection.end_line = c.end_line;
    s.selection.end_column = c.end_column;
    EXPECT_EQ(selected_text(s), c.text) << c.text;
  }
  s.selection.active = false;
  EXPECT_EQ(selected_text(s), "");
}

// ---------------------------------------------------------------- links

TEST(FindLink, RecognisesAddressesAroundTheClick) {
  struct link_case {
    const char* line;
    const char* click_at;  // the click is on the first occurrence of this
    const char* link;      // null: no link
  } cases[] = {
      {"visit www.varnholm.net today", "holm", "www.varnholm.net"},
      {"see http://example.org/a?b=1.", "example", "http://example.org/a?b=1"},  // the full stop is trimmed
      {"(https://a.b.org/x) and", "a.b", "https://a.b.org/x"},                   // stops at the parentheses
      {"go to example.com, then", "ample", "example.com"},
      {"at ,,www.x.com??", "x.com", "www.x.com"},
      {"at,,www.x.com", "x.com", "at,,www.x.com"},  // "www." counts only at the start
      {"word:ftp://files.site.de/p", "files", "ftp://files.site.de/p"},  // the scheme starts it
      {"word:ftp://files.site.de/p", "word", nullptr},                   // "word:f..." is no port
      {"mail me at someone@example.com now", "someone", nullptr},
      {"mail me at someone@example.com now", "example", nullptr},
      {"http://user@example.com/", "user", "http://user@example.com/"},
      {"see a.com/x@", "a.com", "a.com/x@"},  // an "@" at the very end is allowed
      {"http://localhost/path", "local", nullptr},  // no "." at all
      {"version 3.14 is out", "3.14", nullptr},
      {"example.comma is no ending", "example", nullptr},  // 5 letters
      {"10.0.0.1:8080/index.htm", "0.0", "10.0.0.1:8080/index.htm"},  // a port number
      {"host.net:8080/x", "host", nullptr},  // ".net" is followed by neither the end nor "/"
      {"www.host.net:8080/x", "host", "www.host.net:8080/x"},
      {"a.co/b", "a.co", "a.co/b"},
      {"say 'www.quoted.org' ok", "quoted", "www.quoted.org"},
      {"<www.angle.org>", "angle", "www.angle.org"},
      {"plain words only", "words", nullptr},
      {"....", ".", nullptr},
      {"www.a.org", " ", nullptr},
  };
  for (const link_case& c : cases) {
    const std::string_view line = c.line;
    const size_t at = line.find(c.click_at);
    const int p = at == std::string_view::npos ? int(line.size()) : int(at);
    const link_span found = find_link(line, p);
    if (!c.link) {
      EXPECT_FALSE(found.found()) << c.line << " -> " << line.substr(size_t(found.start), size_t(found.end - found.start + 1));
      continue;
    }
    ASSERT_TRUE(found.found()) << c.line;
    EXPECT_EQ(line.substr(size_t(found.start), size_t(found.end - found.start + 1)), c.link) << c.line;
  }
  EXPECT_FALSE(find_link("www.a.org", -1).found());
  EXPECT_FALSE(find_link("www.a.org", 9).found());
}

TEST(FindLink, EveryClickInsideALinkFindsTheSameSpan) {
  const std::string_view line = "Look: https://www.varnholm.net/forum, or not.";
  const size_t first = line.find("https"), last = line.find(",") - 1;
  for (size_t p = first; p <= last; ++p) {
    const link_span l = find_link(line, int(p));
    EXPECT_EQ(l.start, int(first)) << p;
    EXPECT_EQ(l.end, int(last)) << p;
  }
}

// ---------------------------------------------------------------- stress command

TEST(DebugFill, AppendsDescendingWordsAndReportsRecordSizes) {
  text_store s;
  s.set_wrap_enabled(false);
  random_generator r;
  const std::string report = debug_fill(s, r, {48, 7}, nullptr);

  ASSERT_EQ(s.last_line(), 100001);
  long characters = 0;
  for (int n = 0; n < 100000; ++n) {
    ASSERT_TRUE(s.line(n).hard_break);
    const std::string t = s.line_text(n);
    characters += long(t.size());
    // Words like "dcb ": each letter one below the one before, ending at "b".
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == ' ') {
        ASSERT_GT(i, 0u);
        ASSERT_EQ(t[i - 1], 'b') << n;
      } else if (i + 1 < t.size() && t[i + 1] != ' ') {
        ASSERT_EQ(t[i + 1], t[i] - 1) << n;
      }
    }
  }
  EXPECT_EQ(s.line_text(100000), std::to_string(characters) + " characters written (" +
                                      std::to_string(characters / 1000) + " kb).");
  EXPECT_TRUE(s.line(100000).hard_break);
  EXPECT_TRUE(s.line(100001).chunks.empty());

  char expected[400];
  std::snprintf(expected, sizeof expected,
                "size of kest_textctrl_chunk %5d\nsize of kest_textctrl_line  %5d\nsize of wxString            %5d\n"
                "size of kest_render_list       48\nentries in render list          7\n",
                int(sizeof(text_chunk)), int(sizeof(text_line)), int(sizeof(std::string)));
  EXPECT_EQ(report, expected);
}

}  // namespace

// ---------------------------------------------------------------- characters of several bytes

namespace {
const std::string wide_zhong = "\xe4\xb8\xad";  // a CJK character: two cells
const std::string acute = "\xcc\x81";           // a combining mark: no width
}  // namespace

// A wide character is two cells wide in wrapping, hit tests and copies, and
// a combining mark goes with the character before it.
TEST_F(store_fixture, WideAndCombiningCharactersKeepTheirColumns) {
  s.append_text("a" + wide_zhong + "b\n");
  const text_line l = s.line(0);
  int width = 0;
  for (const text_chunk& c : l.chunks) width += c.width;
  EXPECT_EQ(width, 4 * char_px);
  // The panel's bottom line is the open one; line 0 is drawn from y = 30.
  struct hit_case {
    int x, column;
  } hits[] = {{8, 0}, {9, 1}, {16, 1}, {24, 1}, {25, 4}, {32, 4}};
  for (const hit_case& h : hits) EXPECT_EQ(hit_test(s, h.x, 35).column, h.column) << h.x;

  s.selection = {false, true, 0, 1, 0, 1};
  EXPECT_EQ(selected_text(s), wide_zhong) << "the whole character";
  s.selection = {false, true, 0, 0, 0, 1};
  EXPECT_EQ(selected_text(s), "a" + wide_zhong);

  s.clear_store();
  s.append_text("e" + acute + "x\n");
  EXPECT_EQ(hit_test(s, 9, 35).column, 3) << "past e and its mark";
  s.selection = {false, true, 0, 0, 0, 0};
  EXPECT_EQ(selected_text(s), "e" + acute) << "the mark goes with its letter";
}

TEST_F(store_fixture, WrappingNeverCutsACharacter) {
  set_width_table(s, 5);  // 40 px: five cells, of which a line fills at most 39 px
  s.append_text("ab" + wide_zhong + wide_zhong + "c" + wide_zhong);
  EXPECT_EQ(lines(), (strings{"ab" + wide_zhong, wide_zhong + "c", wide_zhong}));
  // Unwrapped, a long line of them is cut at the byte limit before a character.
  text_store t;
  set_width_table(t, 1000);
  t.set_wrap_enabled(false);
  t.set_line_limit(10);
  std::string many;
  for (int i = 0; i < 400; ++i) many += wide_zhong;
  t.append_text(many);
  for (int n = 0; n <= t.last_line(); ++n) {
    const std::string line = t.line_text(n);
    EXPECT_EQ(line.size() % 3, 0u) << n;
    EXPECT_EQ(line.find("\xef\xbf\xbd"), std::string::npos) << n;
  }
}

// Characters past U+00FF are measured once each through the panel's
// measure; the Latin-1 ones come from the table.
TEST_F(store_fixture, CharactersAreMeasuredOnceEach) {
  int measured = 0;
  s.set_character_measure([&](uint32_t) {
    ++measured;
    return 5;
  });
  std::array<int, 256> w = s.width_table();
  w[0xE9] = 7;
  s.set_metrics(w, line_px);
  const std::string omega = "\xce\xa9";
  EXPECT_EQ(s.text_width(omega.data(), 2), 5);
  EXPECT_EQ(s.text_width((omega + omega + "\xc3\xa9").data(), 6), 17);
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(s.text_width(wide_zhong.data(), 3), 2 * char_px) << "wide: two cells, whatever the font says";
}

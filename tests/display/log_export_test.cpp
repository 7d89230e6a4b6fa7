// The HTML and plain-text logs, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "display/display_core.h"
#include "display/text_store.h"

namespace {

// The escape byte that opens every SGR sequence the tests feed to the parser.
const std::string esc = "\x1b";

// 1700000000 in UTC.
constexpr std::time_t fixed_time = 1700000000;

// These are the exact bytes that start an HTML log written at fixed_time under UTC. Only the title
// line depends on the time, and current_time_when_none_is_given relies on that.
const std::string html_head =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html>\n<head>\n<title>Varnholm Logfile - Tue Nov 14 22:13:20 2023\n</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n"
    "<style type=\"text/css\">\n"
    "body     {background-color:#000000}\n"
    ".dwhite  {color:606060}\n"
    ".white   {color:a0a0a0}\n"
    ".bwhite  {color:ffffff}\n"
    ".dred    {color:550000}\n"
    ".red     {color:aa0000}\n"
    ".bred    {color:ff5555}\n"
    ".dyellow {color:774000}\n"
    ".yellow  {color:aa8800}\n"
    ".byellow {color:ffff55}\n"
    ".dgreen  {color:005500}\n"
    ".green   {color:00aa00}\n"
    ".bgreen  {color:55ff55}\n"
    ".dcyan   {color:008060}\n"
    ".cyan    {color:0080aa}\n"
    ".bcyan   {color:40ffff}\n"
    ".dblue   {color:000088}\n"
    ".blue    {color:0000cc}\n"
    ".bblue   {color:5050ff}\n"
    ".dpurple {color:550088}\n"
    ".purple  {color:aa00cc}\n"
    ".bpurple {color:ff40ff}\n"
    "</style>\n"
    "</head>\n"
    "<body><pre><tt>\n";
// Closes the elements opened at the end of html_head. An empty log is exactly html_head followed
// by this.
const std::string html_tail = "\n</tt></pre></body>\n</html>\n";

// Members are built in declaration order, so store exists before core takes it and core exists
// before incoming binds to it.
class log_export_test : public ::testing::Test {
 protected:
  // TZ is saved before it is overwritten so the destructor can restore it. The 8-pixel glyph
  // widths, 10-pixel lines and 800x100 panel are set before any test parses text.
  log_export_test() {
    // The title shows local time; pin the zone so the bytes are fixed.
    const char* tz = std::getenv("TZ");
    if (tz) saved_tz_ = tz;
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC0", 1);
    // tzset makes the C library read TZ again; without it, local time could keep a zone cached
    // earlier.
    tzset();
    std::array<int, 256> widths{};
    widths.fill(8);
    store.set_metrics(widths, 10);
    store.set_panel_size(800, 100);
  }
  // A TZ that was set gets its old value back, and one that was absent is removed rather than left
  // as UTC0.
  ~log_export_test() override {
    if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

  // Bytes, escape sequences included, go through the text_stream the way server output would.
  void parse(const std::string& bytes) { incoming.feed(bytes.data(), int(bytes.size()), nullptr); }

  // Runs write against an anonymous temporary file. ftell gives the byte count, rewind returns to
  // the start, and the read must return that many bytes or the test fails.
  template <typename Write>
  std::string written(Write write) {
    std::FILE* f = std::tmpfile();
    write(f);
    std::string out(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
  }
  // The fixed time keeps the title equal to the one in html_head.
  std::string html() {
    return written([&](std::FILE* f) { core.write_html_log(f, fixed_time); });
  }
  std::string text() {
    return written([&](std::FILE* f) { core.write_text_log(f); });
  }

  text_store store;
  display_core core{store};
  text_stream incoming{core, "test"};

 private:
  std::string saved_tz_;
  // saved_tz_ only matters when this is true, which tells an unset TZ apart from an empty one.
  bool had_tz_ = false;
};

// With nothing parsed, the page still has its full head and tail while the text log is empty.
TEST_F(log_export_test, empty_render_list_is_head_and_tail) {
  EXPECT_EQ(html(), html_head + html_tail);
  EXPECT_EQ(text(), "");
}

// 86400 * 4 is four whole days after the epoch. The title uses the ctime layout, where a
// single-digit day is padded with a space.
TEST_F(log_export_test, title_time_is_ctime_layout_with_padded_day) {
  const std::string page = written([&](std::FILE* f) { core.write_html_log(f, 86400 * 4); });
  EXPECT_NE(page.find("<title>Varnholm Logfile - Mon Jan  5 00:00:00 1970\n</title>\n"), std::string::npos) << page;
}

TEST_F(log_export_test, current_time_when_none_is_given) {
  const std::string page = written([&](std::FILE* f) { core.write_html_log(f); });
  const size_t at = page.find("<title>Varnholm Logfile - ");
  ASSERT_NE(at, std::string::npos);
  // 26 is the length of the title prefix found above. The timestamp runs from there to the next
  // newline and must be the 24-character ctime width.
  const std::string line = page.substr(at + 26, page.find('\n', at + 26) - at - 26);
  EXPECT_EQ(line.size(), 24u) << line;
  EXPECT_EQ(page.substr(0, at), html_head.substr(0, at));
  // 26 + 25 skips the prefix, the 24-character timestamp and its newline, so everything after the
  // title must match html_head.
  EXPECT_EQ(page.substr(at + 26 + 25), html_head.substr(at + 26 + 25) + html_tail);
}

// Bold plus green gives bgreen. The characters <, & and > become entities only in HTML. After the
// reset, the remaining text and its newlines share one white span.
TEST_F(log_export_test, spans_escape_markup_and_keep_line_feeds) {
  parse(esc + "[1m" + esc + "[32ma<b & c>d" + esc + "[0m\nplain\n");
  EXPECT_EQ(html(), html_head +
                        "<span class=\"bgreen\">a&lt;b &amp; c&gt;d</span>"
                        "<span class=\"white\">\nplain\n</span>" +
                        html_tail);
  EXPECT_EQ(text(), "a<b & c>d\nplain\n");
}

// Dim picks the d-prefixed class, while reverse and blink leave red and yellow with their plain
// class names.
TEST_F(log_export_test, class_is_colour_and_intensity_alone) {
  parse(esc + "[0m" + esc + "[2mdim default ");
  parse(esc + "[31m" + esc + "[7mreverse red ");
  parse(esc + "[33m" + esc + "[5mblink yellow");
  EXPECT_EQ(html(), html_head +
                        "<span class=\"dwhite\">dim default </span>"
                        "<span class=\"red\">reverse red </span>"
                        "<span class=\"yellow\">blink yellow</span>" +
                        html_tail);
}

// Plain text under another palette still gets the white class, because the style rules are fixed.
TEST_F(log_export_test, style_rules_ignore_the_selected_palette) {
  core.set_palette(palette_id::zmud);
  core.reset_attributes();
  parse("zmud");
  EXPECT_EQ(html(), html_head + "<span class=\"white\">zmud</span>" + html_tail);
}

// Text still pending after "one " already reaches the text log. Later runs follow in arrival
// order, whether their colours come from parsed escapes or from set_attribute_codes.
TEST_F(log_export_test, pending_text_is_exported_and_runs_follow_in_order) {
  parse("one ");
  EXPECT_EQ(text(), "one ");
  parse(esc + "[36mtwo ");
  core.set_attribute_codes(1, 0x35);
  core.display_text("three\n");
  EXPECT_EQ(text(), "one two three\n");
  EXPECT_EQ(html(), html_head +
                        "<span class=\"white\">one </span><span class=\"cyan\">two </span>"
                        "<span class=\"bpurple\">three\n</span>" +
                        html_tail);
}

// Client text holding bytes above 0x7F that are no UTF-8 is read as
// Windows-1252 when it is shown; both logs are UTF-8, as the page declares.
TEST_F(log_export_test, client_bytes_above_0x7f) {
  // Each byte above 0x7F that does not form valid UTF-8 is written as the UTF-8 sequence shown at
  // the same place in the expected string, and the valid two-byte sequence at the end passes
  // through unchanged.
  core.display_text("caf\xe9 \x80 \x81 \xa0 \xc3\xa9");
  const std::string utf8 = "caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd \xc2\xa0 \xc3\xa9";
  EXPECT_EQ(html(), html_head + "<span class=\"white\">" + utf8 + "</span>" + html_tail);
  EXPECT_EQ(text(), utf8);
}

// Colours the classes do not name are written on the span, from the default
// palette like the classes; server text in UTF-8 stays as it is.
TEST_F(log_export_test, colours_beyond_the_classes) {
  // This local stream shadows the fixture's member and is fed directly.
  text_stream incoming{core, "test"};
  // The runs are a 24-bit foreground, bright text on a 16-colour background, and a 256-colour
  // foreground with reverse. Reverse swaps the foreground and background in the style attribute,
  // while the class stays tied to colour and intensity only.
  const std::string bytes = "\x1b[38;2;18;200;90mrgb\x1b[0;1;44mon blue\x1b[0;38;5;9;7mswapped\x1b[0m gr\xc3\xbc\xc3\x9f";
  incoming.feed(bytes.data(), int(bytes.size()), nullptr);
  EXPECT_EQ(html(), html_head +
                        "<span class=\"white\" style=\"color:#12c85a\">rgb</span>"
                        "<span class=\"bwhite\" style=\"color:#ffffff;background-color:#0000cc\">on blue</span>"
                        "<span class=\"white\" style=\"color:#000000;background-color:#ff5555\">swapped</span>"
                        "<span class=\"white\"> gr\xc3\xbc\xc3\x9f</span>" +
                        html_tail);
}

// Blink and reverse leave the base name. Codes the mapping does not cover, such as 0x30, 0x38 and
// 1, give "bogus".
TEST_F(log_export_test, class_names) {
  struct name_case {
    int code;
    int flags;
    const char* name;
  };
  const name_case cases[] = {
      {code_default, attr::normal, "white"}, {code_default, attr::bright, "bwhite"},
      {code_white, attr::dim, "dwhite"},     {0x31, attr::bright, "bred"},
      {0x32, attr::normal, "green"},         {0x33, attr::dim, "dyellow"},
      {0x34, attr::blink, "blue"},           {0x35, attr::reverse, "purple"},
      {0x36, attr::bright, "bcyan"},         {0x30, attr::normal, "bogus"},
      {0x38, attr::bright, "bogus"},         {1, attr::normal, "bogus"},
  };
  // The streamed code and flags name the failing case.
  for (const name_case& c : cases) EXPECT_STREQ(class_name(c.code, c.flags), c.name) << c.code << " " << c.flags;
}

}  // namespace

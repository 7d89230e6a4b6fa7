/*
 * Tests how output_router sends incoming text to the main window, a popup or a channel. Each test
 * drives routing calls in order: start a diversion, route text, then end it. It checks the logs
 * kept by recording_target and recording_channels, the router's current target, and end_block's
 * flag. The popup lookup passed to the router decides which names resolve, and an unresolved name
 * leaves text in the main window.
 */
#include "net/output_router.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A display that writes down what it is asked to do.
struct recording_target : text_target {
  // Reports success only for a positive length, so an empty run counts as not parsed.
  bool parse_stream(const char* bytes, int length, text_pipeline*) override {
    log += std::string(bytes, size_t(length));
    return length > 0;
  }
  void display_text(std::string_view text) override { log += std::string(text); }
  void reset_attributes() override { log += "[reset]"; }
  void freeze_display() override { log += "[freeze]"; }
  void thaw_display() override { log += "[thaw]"; }
  void clear_display() override { log += "[clear]"; }
  void refresh_display() override { log += "[refresh]"; }
  // This value 7 is what the router reads before a divert and hands back to restore_position, seen
  // as "[at 7]" after end_divert.
  int scroll_bar_position() const override { return position; }
  void restore_position(int p) override { log += "[at " + std::to_string(p) + "]"; }
  void reset_to_end() override { log += "[end]"; }
  void colour_flash(std::string_view) override {}
  std::string log;
  int position = 7;
};

// Logs each channel diversion, its end and its text; `alone` decides whether the router also
// copies channel text to the main window.
struct recording_channels : channel_sink {
  void divert_channel(std::string_view name) override { log += "[to " + std::string(name) + "]"; }
  void end_diversion() override { log += "[done]"; }
  void channel_text(const char* run, int length, text_pipeline*) override { log += std::string(run, size_t(length)); }
  bool takes_channel_text_alone() const override { return alone; }
  std::string log;
  bool alone = false;
};

struct router_test : ::testing::Test {
  recording_target main, who;
  // Only the name "who" resolves to a popup; any other name yields nullptr, which the router
  // treats as an unknown popup.
  output_router router{main, [this](std::string_view name) -> text_target* { return name == "who" ? &who : nullptr; }};
  // Length comes from the C string, so t must be NUL-terminated.
  void text(const char* t) { router.route_text(t, int(std::char_traits<char>::length(t))); }
};

}  // namespace

// A divert freezes and clears the popup before its text. Ending it refreshes, thaws and restores
// position 7. The main window sees none of the diverted lines.
TEST_F(router_test, DivertReplacesThePopupAndUndivertKeepsItsScrollPosition) {
  text("before\n");
  router.divert_to("who");
  text("a\nb\nc\n");
  router.end_divert();
  text("after\n");
  EXPECT_EQ(who.log, "[freeze][clear]a\nb\nc\n[refresh][thaw][at 7]");
  EXPECT_EQ(main.log, "before\nafter\n");
}

// Unlike a divert, an append neither freezes nor clears before the text, and its end jumps to the
// popup's end instead of a saved position.
TEST_F(router_test, AppendAddsAndUnappendLeavesThePopupAtItsEnd) {
  router.append_to("who");
  text("more\n");
  router.end_append();
  EXPECT_EQ(who.log, "more\n[refresh][end]");
  EXPECT_EQ(&router.current(), &main);
}

TEST_F(router_test, UnknownPopupSaysSoAndTextStaysInTheMainWindow) {
  // Both start functions are run through member pointers. The main log is cleared each pass, so
  // both must give the same apology, refresh and then the text.
  for (auto start : {&output_router::divert_to, &output_router::append_to}) {
    main.log.clear();
    (router.*start)("nobody");
    text("x\n");
    EXPECT_EQ(main.log, "[reset]\nSorry, no popup window by that name has been defined.\n\n[refresh]x\n");
  }
}

TEST_F(router_test, ChannelTextGoesToTheChannelAndTheMainWindowUnlessTakenAlone) {
  struct row {
    bool window_exists, alone;
    const char* channel, *main;
  };
  const row rows[] = {
      {true, false, "[to chat]hi\n[done]", "hi\n"},
      {true, true, "[to chat]hi\n[done]", ""},
      {false, false, "", "hi\n"},
  };
  // Each row builds its own router whose lookup returns the same popup for any name.
  for (const row& r : rows) {
    recording_target m, popup;
    recording_channels channels;
    channels.alone = r.alone;
    output_router router(m, [&](std::string_view) -> text_target* { return &popup; });
    // Without set_channels no channel sink exists, so row three's text reaches only the main
    // window.
    if (r.window_exists) router.set_channels(&channels);
    // An open popup diversion does not take channel text.
    router.append_to("who");
    router.channel_divert("chat");
    router.route_text("hi\n", 3);
    router.end_channel_divert();
    EXPECT_EQ(channels.log, r.channel) << r.window_exists << r.alone;
    EXPECT_EQ(m.log, r.main) << r.window_exists << r.alone;
    EXPECT_EQ(popup.log, "");
    // After "chudiv" the popup target is used again.
    router.route_text("p\n", 2);
    EXPECT_EQ(popup.log, "p\n");
  }
}

// Forgetting the popup that is the current diversion target makes the main window current again.
TEST_F(router_test, AForgottenPopupHandsTheTargetBackToTheMainWindow) {
  router.divert_to("who");
  router.forget(who);
  text("x\n");
  EXPECT_EQ(&router.current(), &main);
  EXPECT_EQ(main.log, "x\n");
}

TEST_F(router_test, EndingEveryDiversionSendsTheNextTextToTheMainWindow) {
  struct row {
    const char* name;
    bool channel, popup_divert, popup_append;
    const char* channel_log, *popup_log;
  };
  const row rows[] = {
      {"channel", true, false, false, "[to chat][done]", ""},
      {"divert", false, true, false, "", "[freeze][clear][thaw]"},
      {"append", false, false, true, "", "[thaw]"},
      {"both", true, true, false, "[to chat][done]", "[freeze][clear][thaw]"},
      {"none", false, false, false, "", ""},
  };
  // With alone set, text during a channel diversion would skip the main window, so the main log
  // shows only what is routed after end_diversions.
  for (const row& r : rows) {
    recording_target m, popup;
    recording_channels channels;
    channels.alone = true;
    output_router router(m, [&](std::string_view) -> text_target* { return &popup; });
    router.set_channels(&channels);
    if (r.popup_divert) router.divert_to("who");
    if (r.popup_append) router.append_to("who");
    if (r.channel) router.channel_divert("chat");
    // Ending every diversion at once: the popup log ends in a thaw and the channel log ends in
    // "[done]", per the row's expectations.
    router.end_diversions();
    EXPECT_FALSE(router.channel_diversion()) << r.name;
    router.route_text("By what name\n", 13);
    EXPECT_EQ(m.log, "By what name\n") << r.name;
    EXPECT_EQ(channels.log, r.channel_log) << r.name;
    EXPECT_EQ(popup.log, r.popup_log) << r.name;
    EXPECT_EQ(&router.current(), &m) << r.name;
  }
}

// The frame draws the main window after a read only when it took text: the
// block's end says so, and starts counting afresh.
TEST_F(router_test, TheEndOfABlockSaysWhetherTheMainWindowTookText) {
  struct row {
    const char* name;
    void (*route)(output_router&);
    bool alone;
    bool main_took_text;
  };
  const row rows[] = {
      {"main", [](output_router& r) { r.route_text("x", 1); }, false, true},
      {"nothing", [](output_router&) {}, false, false},
      {"popup", [](output_router& r) { r.append_to("who"); r.route_text("x", 1); }, false, false},
      {"channel_and_main", [](output_router& r) { r.channel_divert("chat"); r.route_text("x", 1); }, false, true},
      {"channel_alone", [](output_router& r) { r.channel_divert("chat"); r.route_text("x", 1); }, true, false},
  };
  // end_block reports whether the main window took text since the previous call. The second call
  // returns false because the count starts afresh.
  for (const row& r : rows) {
    recording_target m, popup;
    recording_channels channels;
    channels.alone = r.alone;
    output_router router(m, [&](std::string_view) -> text_target* { return &popup; });
    router.set_channels(&channels);
    // Each row's route is a captureless lambda stored as a plain function pointer.
    r.route(router);
    EXPECT_EQ(router.end_block(), r.main_took_text) << r.name;
    EXPECT_FALSE(router.end_block()) << r.name << ": the next block starts afresh";
  }
}

/*
 * Tests speech_queue over a recording output whose log names each call as text: "say",
 * "interrupt", "stop" and setting changes. Incoming lines are spoken at text priority, prefixed
 * with their window name when that setting is on. Read-outs interrupt at message priority, and
 * health warnings use important priority. The fixture's movable clock shows that a repeated line
 * within repeat_window is dropped. Nothing is spoken while the queue is inactive.
 */
#include "speech/speech_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using strings = std::vector<std::string>;

// A queue over the recorder with a clock the test moves.
struct fixture {
  // out is declared before queue, which is built on it; the queue reads time only through the
  // lambda.
  recording_speech_output out;
  std::chrono::steady_clock::time_point now{};
  speech_queue queue{out, [this] { return now; }};
  // Applying settings logs the voice settings, so the log is cleared before the queue is switched
  // on; tests then see only their own speech.
  explicit fixture(speech_settings s = {}) {
    queue.apply(s);
    out.log.clear();
    queue.set_active(true);
  }
};

}  // namespace

TEST(SpeechQueue, LinesQueueAndReadOutsInterrupt) {
  fixture f;
  f.queue.line("You see a goblin.\n", "main window");
  f.queue.say("Health 10 of 20");
  // A key press is logged as "stop".
  f.queue.key_pressed();
  EXPECT_EQ(f.out.log, (strings{"say You see a goblin.", "interrupt Health 10 of 20", "stop"}));
  EXPECT_EQ(f.out.priorities, (std::vector<speech_priority>{speech_priority::text, speech_priority::message}));
}

TEST(SpeechQueue, NothingIsSpokenWhileOff) {
  fixture f;
  f.queue.set_active(false);
  f.queue.line("text", "main window");
  f.queue.say("read-out");
  f.queue.key_pressed();
  EXPECT_TRUE(f.out.log.empty());
}

TEST(SpeechQueue, WindowNamesAndBlankLines) {
  struct row {
    bool names;
    const char* text;
    const char* destination;
    const char* spoken;  // nullptr: nothing
  };
  // The trailing newline is trimmed and main-window lines get no prefix. "popup window Notes
  // display" is announced as "Notes:". A line of only whitespace or a lone control byte says
  // nothing.
  const row rows[] = {
      {true, "Hello all", "main window", "say Hello all"},
      {true, "Hello all", "gossip", "say gossip: Hello all"},
      {true, "A note", "popup window Notes display", "say Notes: A note"},
      {false, "Hello all", "gossip", "say Hello all"},
      {false, "A note", "popup window Notes display", "say A note"},
      {true, "  \r\n", "gossip", nullptr},
      {true, "\x1b", "main window", nullptr},
  };
  for (const row& r : rows) {
    speech_settings s;
    s.window_names = r.names;
    fixture f(s);
    f.queue.line(r.text, r.destination);
    EXPECT_EQ(f.out.log, r.spoken ? strings{r.spoken} : strings{}) << r.text << " in " << r.destination;
  }
}

// Trace: the first line is said; 500 ms later the same text (newline ignored) is dropped; in
// gossip it is a new line. After repeat_window the gossip line is said again. Following "It
// stops.", the rain line is no longer the last main line, so it is spoken.
TEST(SpeechQueue, TheSameLineWithinAMomentIsQueuedOnce) {
  fixture f;
  f.queue.line("The rain falls.", "main window");
  f.now += 500ms;
  f.queue.line("The rain falls.\n", "main window");
  // The same text in another window is another line.
  f.queue.line("The rain falls.", "gossip");
  f.now += speech_queue::repeat_window;
  f.queue.line("The rain falls.", "gossip");  // a moment later: spoken again
  f.queue.line("It stops.", "main window");
  f.queue.line("The rain falls.", "main window");  // not the last line: spoken
  EXPECT_EQ(f.out.log, (strings{"say The rain falls.", "say gossip: The rain falls.", "say gossip: The rain falls.",
                                "say It stops.", "say The rain falls."}));
}

// say() is never checked against the last text, so identical read-outs both interrupt.
TEST(SpeechQueue, ReadOutsAreNeverSuppressedAsRepeats) {
  fixture f;
  f.queue.say("Health 5 of 9");
  f.queue.say("Health 5 of 9");
  EXPECT_EQ(f.out.log, (strings{"interrupt Health 5 of 9", "interrupt Health 5 of 9"}));
}

TEST(SpeechQueue, HealthThreshold) {
  struct row {
    int below;
    std::vector<int> hp;  // of 100, in order
    strings spoken;
  };
  // The warning comes only when health drops below the threshold, once per dip. It can come again
  // only after a reading at or above it, and -1 counts as no reading at all.
  const row rows[] = {
      {0, {100, 10, 1}, {}},                                    // off
      {25, {100, 30, 25}, {}},                                  // 25 is not below 25
      {25, {100, 24, 20, 10}, {"say Health low: 24 of 100"}},   // said once while it stays low
      {25, {24}, {"say Health low: 24 of 100"}},                // the first reading counts
      {25, {24, 50, 10}, {"say Health low: 24 of 100", "say Health low: 10 of 100"}},  // rose, fell again
      {50, {-1, 0}, {"say Health low: 0 of 100"}},              // unknown is no reading
  };
  for (const row& r : rows) {
    speech_settings s;
    s.health_below = r.below;
    fixture f(s);
    // The first two fields are hp and 100, its maximum as the "of 100" in the log shows.
    for (int hp : r.hp) f.queue.points(point_values{hp, 100, 1, 1, 1, 1});
    EXPECT_EQ(f.out.log, r.spoken) << "threshold " << r.below;
    for (speech_priority p : f.out.priorities) EXPECT_EQ(p, speech_priority::important);
  }
}

// A second enemy(true) during the same fight is silent. The first connected() says nothing, and
// only one after a disconnect says "Reconnected".
TEST(SpeechQueue, FightsPopupsAndConnectionOnRequest) {
  speech_settings on;
  on.fights = on.popups = on.connection = true;
  fixture f(on);
  f.queue.enemy(true, "a goblin");
  f.queue.enemy(true, "a goblin");  // still the same fight
  f.queue.enemy(false, "");
  f.queue.popup_opened("Notes");
  f.queue.connected();  // the first connection is no reconnect
  f.queue.disconnected();
  f.queue.connected();
  EXPECT_EQ(f.out.log, (strings{"say Fight started: a goblin", "say Fight over", "say Window Notes opened",
                                "say Disconnected", "say Reconnected"}));

  fixture quiet;  // every switch off by default
  quiet.queue.enemy(true, "a goblin");
  quiet.queue.popup_opened("Notes");
  quiet.queue.disconnected();
  quiet.queue.connected();
  EXPECT_TRUE(quiet.out.log.empty());
}

// This queue is built with no clock. The first apply logs rate, pitch and volume, and later ones
// log only what changed, so a repeated apply adds nothing. voice 2 picks the second name, and a
// number past the list logs an empty name.
TEST(SpeechQueue, VoiceSettingsReachTheServiceWhenTheyChange) {
  recording_speech_output out;
  out.voice_names = {"anna", "bert"};
  speech_queue queue(out);
  speech_settings s;
  s.rate = 20;
  queue.apply(s);
  EXPECT_EQ(out.log, (strings{"rate 20", "pitch 0", "volume 0"}));
  out.log.clear();
  s.voice = 2;
  s.volume = -30;
  queue.apply(s);
  queue.apply(s);
  s.voice = 9;  // past the list: the service's own
  queue.apply(s);
  EXPECT_EQ(out.log, (strings{"volume -30", "voice bert", "voice "}));
}

// The main window has no name, and a popup destination yields its own name. A popup form with an
// empty name is returned whole, as is any other destination.
TEST(SpeechQueue, WindowNameOfADestination) {
  EXPECT_EQ(speech_window_name("main window"), "");
  EXPECT_EQ(speech_window_name("popup window Who display"), "Who");
  EXPECT_EQ(speech_window_name("popup window  display"), "popup window  display");
  EXPECT_EQ(speech_window_name("tells"), "tells");
}

// Text already in UTF-8 is kept. Other bytes are converted one character each, including a lead
// byte whose sequence is cut off at the end.
TEST(SpeechQueue, SpeakableTagText) {
  EXPECT_EQ(speakable("K\xe4lteheim"), "K\xc3\xa4lteheim");          // Latin-1
  EXPECT_EQ(speakable("K\xc3\xa4lteheim"), "K\xc3\xa4lteheim");      // UTF-8 stays
  EXPECT_EQ(speakable("end \xc3"), "end \xc3\x83");                  // a cut sequence
  EXPECT_EQ(speakable("\xe2\x82\xac 5"), "\xe2\x82\xac 5");
}

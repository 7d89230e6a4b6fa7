// The real output stream on ALSA's null device (the test runner points
// ALSA_CONFIG_PATH at tests/asound-null.conf). The null device is not paced:
// the tests wait for what the callback did, never for time to pass.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "audio/audio_mixer.h"
#include "audio/sound_switch.h"
#include "config/preferences.h"

namespace {

// Waits for a condition the callback brings about; the bound only keeps a
// broken build from hanging.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::atomic<int> destroyed{0};
std::thread::id destroyed_on;

struct marked_bump : kest_audio_object {
  kest_audio_wall_bump inner;
  ~marked_bump() override {
    destroyed_on = std::this_thread::get_id();
    ++destroyed;
  }
  bool next_sample(int16_t& l, int16_t& r) override { return inner.next_sample(l, r); }
};

TEST(OutputStream, SourcePlaysOnTheRealStreamAndDiesOnTheOwningThread) {
  audio_mixer m;
  ASSERT_TRUE(m.audio_start()) << "ALSA_CONFIG_PATH should name tests/asound-null.conf";
  EXPECT_TRUE(m.running());
  // Running or not yet called back: either way a second start is refused.
  EXPECT_FALSE(m.audio_start());
  ASSERT_TRUE(eventually([&] { return !m.start_pending(); }));
  EXPECT_FALSE(m.audio_start());

  destroyed = 0;
  m.play<marked_bump>();
  ASSERT_TRUE(eventually([&] { return m.finished_count() == 1; }));
  EXPECT_EQ(m.active_count(), 0u);
  EXPECT_EQ(destroyed, 0);
  m.collect_sources();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(destroyed_on, std::this_thread::get_id());

  m.audio_stop();
  EXPECT_FALSE(m.running());
  m.audio_stop();  // stopping while stopped does nothing
  EXPECT_FALSE(m.running());
  // Sources made while stopped never join.
  m.play<marked_bump>();
  EXPECT_EQ(destroyed, 2);

  // The output opens again after a stop.
  ASSERT_TRUE(m.audio_start());
  m.audio_stop();
}

TEST(OutputStream, SoundSwitchFollowsTheOutput) {
  audio_mixer m;
  preferences prefs;
  prefs.system_audio_enable = 1;
  start_audio_if_enabled(m, prefs);
  EXPECT_TRUE(m.running());
  EXPECT_FALSE(toggle_sound(m, prefs));
  EXPECT_FALSE(m.running());
  EXPECT_EQ(prefs.system_audio_enable, 0);
  EXPECT_TRUE(toggle_sound(m, prefs));
  EXPECT_TRUE(m.running());
  m.audio_stop();
}

// A source that never ends and counts the frames it gave.
struct counting_source : kest_audio_object {
  std::atomic<uint64_t>& frames;
  explicit counting_source(std::atomic<uint64_t>& f) : frames(f) {}
  bool next_sample(int16_t& l, int16_t& r) override {
    l = r = 0;
    ++frames;
    return true;
  }
};

// The null device takes buffers as fast as they come: the mixer waits by the
// clock instead of spinning. The clock here moves only when the callback
// waits, so the output may never run further ahead of it than the lead.
TEST(OutputStream, OutputThatNeverBlocksIsPacedByTheClock) {
  using clock = output_pacer::clock;
  std::mutex m;
  std::condition_variable cv;
  clock::time_point fake_now{};
  int waits = 0;
  audio_mixer mixer;
  mixer.set_pacing_clock(
      [&] {
        std::lock_guard lock(m);
        return fake_now;
      },
      [&](clock::time_point until) {
        std::lock_guard lock(m);
        fake_now = until;
        ++waits;
        cv.notify_all();
      });
  std::atomic<uint64_t> frames{0};
  ASSERT_TRUE(mixer.audio_start());
  mixer.play<counting_source>(frames);
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return waits >= 40; }));
  }
  mixer.audio_stop();
  // 40 waits of about a buffer each: the clock moved well past the lead,
  // and the frames given follow it.
  const double mixed = double(frames.load()) / audio_mixer::sample_rate;
  const double elapsed = std::chrono::duration<double>(fake_now - clock::time_point{}).count();
  const double lead = std::chrono::duration<double>(output_pacer::lead).count();
  const double buffer = double(audio_mixer::frames_per_buffer) / audio_mixer::sample_rate;
  EXPECT_GT(elapsed, lead);
  EXPECT_LE(mixed, elapsed + lead + 2 * buffer);
}

// The pacer's arithmetic: a table of buffers and clock readings.
TEST(OutputPacer, WaitsOnlyWhenAheadByMoreThanTheLead) {
  using clock = output_pacer::clock;
  using ms = std::chrono::milliseconds;
  const clock::time_point t0{};
  output_pacer p;
  p.start(t0);
  // 44100 frames are a second of sound.
  EXPECT_EQ(p.after(4410, t0), t0);  // 100 ms ahead: within the lead
  EXPECT_EQ(p.after(44100, t0), t0 + ms(1100) - output_pacer::lead);
  // A device that stalled for ten seconds: no catching up in a burst.
  EXPECT_EQ(p.after(4410, t0 + ms(11200)), t0 + ms(11200));
  EXPECT_EQ(p.after(22050, t0 + ms(11200)), t0 + ms(11700) - output_pacer::lead);
}

// Without any output device the start fails cleanly and the switch goes
// off. ALSA reads its configuration once per process, so this runs in a
// fresh one whose only device is a card that does not exist. (An empty
// configuration trips an assertion inside the audio library.)
TEST(OutputStreamDeathTest, NoDeviceTurnsTheSoundSwitchOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string no_card_conf = ::testing::TempDir() + "/asound-no-card.conf";
  std::ofstream(no_card_conf) << "pcm.!default { type hw card 99 }\n";
  EXPECT_EXIT(
      {
        setenv("ALSA_CONFIG_PATH", no_card_conf.c_str(), 1);
        // A sound server that happens to run on the machine is no device of
        // this process either.
        setenv("JACK_DEFAULT_SERVER", "varnholm-test-no-such-server", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        audio_mixer m;
        preferences prefs;
        prefs.system_audio_enable = 1;
        start_audio_if_enabled(m, prefs);
        const bool ok = !m.running() && !m.start_pending() && prefs.system_audio_enable == 0 &&
                        !m.start_failure().empty() && !toggle_sound(m, prefs) && prefs.system_audio_enable == 0 &&
                        !m.start_failure().empty();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

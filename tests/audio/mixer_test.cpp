#include "audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

// Little-endian 16-bit samples as the sound cache holds them.
std::vector<uint8_t> le16(std::initializer_list<int> samples) {
  std::vector<uint8_t> out;
  for (int s : samples) {
    out.push_back(uint8_t(s & 0xff));
    out.push_back(uint8_t((s >> 8) & 0xff));
  }
  return out;
}

struct frame {
  int16_t left, right;
  bool operator==(const frame&) const = default;
};

std::vector<frame> mix(audio_mixer& m, size_t frames) {
  std::vector<frame> out(frames);
  for (auto& f : out) m.mix_frame(f.left, f.right);
  return out;
}

// Frames a lone source produces: until the mix falls silent for good.
size_t frames_until_finished(audio_mixer& m) {
  size_t n = 0;
  while (m.active_count() > 0) {
    int16_t l, r;
    m.mix_frame(l, r);
    ++n;
  }
  return n;
}

TEST(Mixer, DoubleAmplitudeClipsSymmetrically) {
  const auto data = le16({20000, -20000, 100, -32768, 32767});
  audio_mixer m;
  m.run_without_output();
  m.play<kest_audio_playout_mono_memory>(data.data(), data.size());
  m.play<kest_audio_playout_mono_memory>(data.data(), data.size());
  EXPECT_EQ(mix(m, 6), (std::vector<frame>{{32767, 32767}, {-32767, -32767}, {200, 200}, {-32767, -32767},
                                           {32767, 32767}, {0, 0}}));
}

TEST(Mixer, LoneMostNegativeSampleComesOutOneAbove) {
  const auto data = le16({-32768});
  audio_mixer m;
  m.run_without_output();
  m.play<kest_audio_playout_mono_memory>(data.data(), data.size());
  EXPECT_EQ(mix(m, 1), (std::vector<frame>{{-32767, -32767}}));
}

TEST(Mixer, StereoPlayoutKeepsChannelsApartAndEndsOnAWholeFrame) {
  // Ten bytes: two whole frames and a stray sample that is never played.
  auto data = le16({1000, -2000, 3000, -4000, 5000});
  audio_mixer m;
  m.run_without_output();
  m.play<kest_audio_playout_stereo_memory>(data.data(), data.size());
  EXPECT_EQ(mix(m, 3), (std::vector<frame>{{1000, -2000}, {3000, -4000}, {0, 0}}));
}

TEST(Mixer, SourceLengthsInSamples) {
  const std::vector<uint8_t> mono(882, 1);
  const std::vector<uint8_t> odd(883, 1);  // a trailing half sample is not played
  struct {
    const char* name;
    std::function<void(audio_mixer&)> start;
    size_t frames;
  } cases[] = {
      {"noise tick", [](audio_mixer& m) { m.play<kest_audio_noise_tick>(); }, 352},
      {"wall bump", [](audio_mixer& m) { m.play<kest_audio_wall_bump>(); }, 661},
      {"882 bytes mono", [&](audio_mixer& m) { m.play<kest_audio_playout_mono_memory>(mono.data(), mono.size()); }, 441},
      {"883 bytes mono", [&](audio_mixer& m) { m.play<kest_audio_playout_mono_memory>(odd.data(), odd.size()); }, 441},
      {"882 bytes stereo", [&](audio_mixer& m) { m.play<kest_audio_playout_stereo_memory>(mono.data(), mono.size()); }, 220},
  };
  for (auto& c : cases) {
    audio_mixer m;
    m.run_without_output();
    c.start(m);
    // Synthesised sources end on the call that writes their last sample;
    // memory playouts end on the call after it.
    const bool synthesised = c.frames == 352 || c.frames == 661;
    EXPECT_EQ(frames_until_finished(m), c.frames + (synthesised ? 0 : 1)) << c.name;
    EXPECT_EQ(m.finished_count(), 1u) << c.name;
    m.collect_sources();
    EXPECT_EQ(m.finished_count(), 0u) << c.name;
  }
}

TEST(Mixer, SynthesisedEffectsProduceTheirKnownWaveforms) {
  audio_mixer m;
  m.run_without_output();
  m.play<kest_audio_noise_tick>();
  auto tick = mix(m, 353);
  EXPECT_EQ(std::vector<frame>(tick.begin(), tick.begin() + 5),
            (std::vector<frame>{{-813, -813}, {-574, -574}, {-898, -898}, {-140, -140}, {-748, -748}}));
  // The last sample is part of the mix; the frame after it is silent.
  EXPECT_EQ(tick[351], (frame{-1, -1}));
  EXPECT_EQ(tick[352], (frame{0, 0}));

  m.play<kest_audio_wall_bump>();
  auto bump = mix(m, 662);
  // Rises by 74 to 8214 (sample 111), falls to -8214 (333), rises to 8214
  // (555) and ends falling at 370.
  EXPECT_EQ(bump[0], (frame{74, 74}));
  EXPECT_EQ(bump[110], (frame{8214, 8214}));
  EXPECT_EQ(bump[111], (frame{8140, 8140}));
  EXPECT_EQ(bump[332], (frame{-8214, -8214}));
  EXPECT_EQ(bump[554], (frame{8214, 8214}));
  EXPECT_EQ(bump[660], (frame{370, 370}));
  EXPECT_EQ(bump[661], (frame{0, 0}));
}

TEST(Mixer, EndingPlayoutAddsSilenceNotItsNeighbour) {
  // The one-sample playout ends on the second frame, the same frame in which
  // the older source still plays 500.
  const auto longer = le16({500, 500, 500});
  const auto shorter = le16({7});
  audio_mixer m;
  m.run_without_output();
  m.play<kest_audio_playout_mono_memory>(longer.data(), longer.size());
  m.play<kest_audio_playout_mono_memory>(shorter.data(), shorter.size());
  EXPECT_EQ(mix(m, 3), (std::vector<frame>{{507, 507}, {500, 500}, {500, 500}}));
}

// ---- lifetimes

std::atomic<int> destroyed{0};
std::thread::id destroyed_on;

class counted_source : public kest_audio_object {
 public:
  explicit counted_source(int samples) : left_(samples) {}
  ~counted_source() override {
    destroyed_on = std::this_thread::get_id();
    ++destroyed;
  }
  bool next_sample(int16_t& l, int16_t& r) override {
    l = r = 1;
    return --left_ > 0;
  }

 private:
  int left_;
};

TEST(MixerLifetime, SourcesMadeWhileStoppedAreDestroyedAtOnce) {
  destroyed = 0;
  audio_mixer m;
  m.play<counted_source>(10);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(m.active_count(), 0u);
  int16_t l = 5, r = 5;
  m.mix_frame(l, r);
  EXPECT_EQ(l, 0);
}

TEST(MixerLifetime, FinishedSourcesWaitForTheOwningThread) {
  destroyed = 0;
  audio_mixer m;
  m.run_without_output();
  m.play<counted_source>(2);
  m.play<counted_source>(1000);
  // The mixing thread finishes the short source but must not destroy it.
  std::thread([&] { mix(m, 5); }).join();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(m.finished_count(), 1u);
  EXPECT_EQ(m.active_count(), 1u);
  m.collect_sources();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(destroyed_on, std::this_thread::get_id());
  // Stopping destroys what still plays.
  m.audio_stop();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(m.active_count(), 0u);
  EXPECT_FALSE(m.running());
}

// A mixing thread and an owning thread that adds and collects sources, as
// the output callback and the GUI thread do. Run under ThreadSanitizer this
// also checks the lock order (active list, then finished list).
TEST(MixerLifetime, MixingWhileTheOwnerAddsAndCollects) {
  destroyed = 0;
  audio_mixer m;
  m.run_without_output();
  std::atomic<bool> done{false};
  std::thread mixer_thread([&] {
    int16_t l, r;
    while (!done) m.mix_frame(l, r);
  });
  for (int i = 0; i < 2000; ++i) {
    m.play<counted_source>(1 + i % 7);
    if (i % 10 == 0) m.collect_sources();
  }
  // Every source has ended once the active list is empty.
  while (m.active_count() > 0) std::this_thread::yield();
  done = true;
  mixer_thread.join();
  m.collect_sources();
  EXPECT_EQ(destroyed, 2000);
  EXPECT_EQ(destroyed_on, std::this_thread::get_id());
}

}  // namespace

// ---- the mixing path allocates nothing

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC cannot tell that this pair replaces the global one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {
TEST(MixerAllocation, MixingAllocatesAndFreesNothing) {
  const std::vector<uint8_t> data(2000, 3);
  audio_mixer m;
  m.run_without_output();
  for (int i = 0; i < 50; ++i) {
    m.play<kest_audio_noise_tick>();
    m.play<kest_audio_wall_bump>();
    m.play<kest_audio_playout_mono_memory>(data.data(), data.size() - size_t(i) * 30);
    m.play<kest_audio_playout_stereo_memory>(data.data(), data.size() - size_t(i) * 20);
  }
  std::vector<int16_t> buffer(2 * audio_mixer::frames_per_buffer);
  counting = true;
  for (int i = 0; i < 10; ++i) m.fill_buffer(buffer.data(), audio_mixer::frames_per_buffer);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  // Every source ended inside the counted stretch.
  EXPECT_EQ(m.active_count(), 0u);
  EXPECT_EQ(m.finished_count(), 200u);
}
}  // namespace
#endif

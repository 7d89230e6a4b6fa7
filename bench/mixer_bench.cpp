// The cost of one output callback (1024 frames) with a number of sources
// playing. The audio thread has about 23 ms per callback; this shows how much
// of it the mix takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/audio_mixer.h"

namespace {

// Long enough that no source ends during a measured buffer.
const std::vector<uint8_t>& effect() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(800000);
    for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i * 37);
    return d;
  }();
  return data;
}

void BM_MixCallback(benchmark::State& state) {
  audio_mixer m;
  m.run_without_output();
  std::vector<int16_t> out(2 * audio_mixer::frames_per_buffer);
  int64_t buffers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    m.collect_sources();
    if (m.active_count() == 0)
      for (int64_t i = 0; i < state.range(0); ++i)
        m.play<kest_audio_playout_mono_memory>(effect().data(), effect().size());
    state.ResumeTiming();
    m.fill_buffer(out.data(), audio_mixer::frames_per_buffer);
    benchmark::DoNotOptimize(out.data());
    ++buffers;
  }
  state.SetItemsProcessed(buffers * int64_t(audio_mixer::frames_per_buffer));
  // Seconds of sound mixed per second of work: how many times faster than
  // the output consumes it.
  state.counters["realtime_factor"] = benchmark::Counter(
      double(buffers) * audio_mixer::frames_per_buffer / audio_mixer::sample_rate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixCallback)->Arg(0)->Arg(1)->Arg(4)->Arg(16);

void BM_MixSynthesised(benchmark::State& state) {
  audio_mixer m;
  m.run_without_output();
  std::vector<int16_t> out(2 * audio_mixer::frames_per_buffer);
  for (auto _ : state) {
    state.PauseTiming();
    m.collect_sources();
    m.play<kest_audio_noise_tick>();
    m.play<kest_audio_wall_bump>();
    state.ResumeTiming();
    m.fill_buffer(out.data(), audio_mixer::frames_per_buffer);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(audio_mixer::frames_per_buffer));
}
BENCHMARK(BM_MixSynthesised);

}  // namespace

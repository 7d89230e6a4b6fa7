// Sound output: one stereo 16-bit stream at 44100 Hz, fed by a callback that
// sums every active sound source. Sources are plain objects handed to the
// mixer; it owns them from then on. The callback moves a source that has
// ended to the finished list and never frees it: destruction happens on the
// owning (GUI) thread in collect_sources(), which that thread calls when it
// adds a source, starts or stops the output, and on its regular tick.
//
// Lock order: the active-list mutex, then the finished-list mutex. The
// callback takes both in that order; the owning thread never holds both.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class kest_audio_object {
 public:
  virtual ~kest_audio_object() = default;
  // The next left and right sample and whether more follow. A source may
  // write its last sample and return false, or return false without
  // writing (the mix then adds silence for it).
  virtual bool next_sample(int16_t& left, int16_t& right) = 0;

 private:
  friend class audio_mixer;
  kest_audio_object* next_ = nullptr;
};

// A short noise burst with a falling envelope (button press), 352 samples.
class kest_audio_noise_tick final : public kest_audio_object {
 public:
  static constexpr int32_t length = 352;
  bool next_sample(int16_t& left, int16_t& right) override;

 private:
  int32_t remaining_ = length;
  int32_t accumulator_ = 0;
  uint32_t random_ = 689052;
};

// A low triangle thump (walking into a wall), 661 samples.
class kest_audio_wall_bump final : public kest_audio_object {
 public:
  static constexpr int32_t length = 661;
  bool next_sample(int16_t& left, int16_t& right) override;

 private:
  static constexpr int32_t limit = 8192;
  int32_t remaining_ = length;
  int32_t step_ = 74;
  int16_t value_ = 0;
};

// Plays 16-bit little-endian mono samples from memory on both channels. The
// bytes belong to the caller (the sound cache keeps them for the whole run).
class kest_audio_playout_mono_memory final : public kest_audio_object {
 public:
  kest_audio_playout_mono_memory(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  bool next_sample(int16_t& left, int16_t& right) override;

 private:
  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
};

// As the mono playout, for interleaved left/right samples.
class kest_audio_playout_stereo_memory final : public kest_audio_object {
 public:
  kest_audio_playout_stereo_memory(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  bool next_sample(int16_t& left, int16_t& right) override;

 private:
  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
};

// Keeps an output from running ahead of the clock. A real device takes a
// buffer when it has played one; a device that never blocks (a null sink)
// would have the callback mix as fast as the processor allows. After each
// buffer the pacer tells until when to wait, if at all.
class output_pacer {
 public:
  using clock = std::chrono::steady_clock;
  // How far the output may run ahead: room for a device to fill its own
  // buffer at start without waiting.
  static constexpr std::chrono::milliseconds lead{250};

  void start(clock::time_point now) {
    start_ = now;
    frames_ = 0;
  }
  // Counts `frames` more; the time to wait until, or `now` when the output
  // is not ahead. An output that fell behind (a device stalled) is not let
  // to catch up at full speed: the clock moves on with it.
  clock::time_point after(unsigned long frames, clock::time_point now);

 private:
  clock::time_point start_{};
  uint64_t frames_ = 0;
};

class audio_mixer {
 public:
  static constexpr int sample_rate = 44100;
  static constexpr int channels = 2;
  static constexpr unsigned long frames_per_buffer = 1024;

  audio_mixer() = default;
  // Stops the output and destroys every source; call on the owning thread.
  ~audio_mixer();
  audio_mixer(const audio_mixer&) = delete;
  audio_mixer& operator=(const audio_mixer&) = delete;

  // Takes a fully built source. While the output is stopped it is destroyed
  // at once. A source is registered only after its constructor has finished,
  // so the callback never sees a half-built object.
  void add(std::unique_ptr<kest_audio_object> source);
  template <class T, class... Args>
  void play(Args&&... args) {
    add(std::make_unique<T>(std::forward<Args>(args)...));
  }

  // Owning thread: with the output stopped every active source is destroyed;
  // every finished source is destroyed.
  void collect_sources();

  // Opens and starts the default output device. False while already running
  // or while a started stream has not called back yet, and when any step
  // fails (no device, for one); the output is then stopped and the audio
  // library released.
  bool audio_start();
  // Why the last start failed, in words for the player ("no output device",
  // the audio library's error); empty after a start that worked.
  const std::string& start_failure() const { return start_failure_; }
  // Stops and closes the stream and destroys every source; nothing when not
  // running.
  void audio_stop();

  // Marks the output running with no stream, so sources stay in the active
  // list for a caller that drives mix_frame itself (tests, benchmarks).
  // audio_stop ends it like a real output.
  void run_without_output();

  bool running() const { return running_.load(std::memory_order_acquire); }
  bool start_pending() const { return start_pending_.load(std::memory_order_acquire); }

  // One mixed frame: the sum of every active source, clipped to +-32767.
  // Called by the stream callback; public so the arithmetic can be tested
  // without a device. Allocates nothing and frees nothing.
  void mix_frame(int16_t& left, int16_t& right);

  // Fills `frames` interleaved stereo frames (the stream callback's work);
  // false once the running flag is cleared, so the stream completes.
  bool fill_buffer(int16_t* out, unsigned long frames);

  // The clock and the wait of the output's pacing (for tests); set only
  // while the output is stopped.
  void set_pacing_clock(std::function<output_pacer::clock::time_point()> now,
                        std::function<void(output_pacer::clock::time_point)> sleep_until);
  // The stream callback's wait after a buffer of `frames`.
  void pace(unsigned long frames);

  // Counts for tests and diagnostics (taken under the lists' locks).
  size_t active_count();
  size_t finished_count();

 private:
  void destroy_active();
  void destroy_finished();

  std::mutex active_mutex_;    // taken first
  std::mutex finished_mutex_;  // taken second, or alone by the owning thread
  kest_audio_object* active_ = nullptr;
  kest_audio_object* finished_ = nullptr;

  // Written by the owning thread (running) and the callback (start pending);
  // atomics, so each side sees the other's write without a data race.
  std::atomic<bool> running_{false};
  std::atomic<bool> start_pending_{false};
  void* stream_ = nullptr;  // PaStream*, kept out of this header
  std::string start_failure_;

  // The callback thread's once the stream runs.
  output_pacer pacer_;
  std::function<output_pacer::clock::time_point()> now_;
  std::function<void(output_pacer::clock::time_point)> sleep_until_;
};

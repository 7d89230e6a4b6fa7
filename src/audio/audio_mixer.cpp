#include "audio/audio_mixer.h"

#include <dlfcn.h>
#include <portaudio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

int16_t read_le16(const uint8_t* p) { return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8); }

int16_t clip(int32_t sum) {
  // Symmetric range: -32768 has no positive twin, so it is left out.
  if (sum > 32767) return 32767;
  if (sum < -32767) return -32767;
  return int16_t(sum);
}

int stream_callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* user) {
  auto* mixer = static_cast<audio_mixer*>(user);
  if (!mixer->fill_buffer(static_cast<int16_t*>(output), frames)) return paComplete;
  mixer->pace(frames);
  return paContinue;
}

// Opening the audio library probes every sound system it was built with.
// ALSA reports each configuration it tries and does not find, and the JACK
// client library each failed attempt to reach a server: dozens of lines on
// standard error at every start, none of them a fault. Both libraries are
// reached through the audio library, so their hooks are looked up at run
// time rather than linked.

// Silences the ALSA library's reports; a device that cannot be opened still
// fails the start, whose reason the player is told.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
  using handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using setter = int (*)(handler);
  if (auto set = reinterpret_cast<setter>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))) set(quiet_alsa);
}

// A JACK server (or a sound server that speaks for one) is running for this
// user: its socket is in place.
bool jack_server_running() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  const std::string server = name && *name ? name : "default";
  const std::string uid = std::to_string(::getuid());
  std::vector<std::string> sockets = {"/dev/shm/jack_" + server + "_" + uid + "_0",
                                      "/dev/shm/jack-" + uid + "/" + server + "/jack_0"};
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) sockets.push_back(std::string(run) + "/pipewire-0");
  struct stat st;
  for (const std::string& s : sockets)
    if (::stat(s.c_str(), &st) == 0) return true;
  return false;
}

// While no server runs, the JACK library's failed connection reports are
// dropped; with a server running its messages go to standard error as
// before.
std::atomic<bool> jack_quiet{false};

void jack_message(const char* text) {
  if (!jack_quiet.load()) std::fprintf(stderr, "%s\n", text);
}

void prepare_jack_probe() {
  using setter = void (*)(void (*)(const char*));
  static const bool hooked = [] {
    auto set_error = reinterpret_cast<setter>(dlsym(RTLD_DEFAULT, "jack_set_error_function"));
    auto set_info = reinterpret_cast<setter>(dlsym(RTLD_DEFAULT, "jack_set_info_function"));
    if (set_error) set_error(jack_message);
    if (set_info) set_info(jack_message);
    return set_error != nullptr;
  }();
  (void)hooked;
  const bool running = jack_server_running();
  jack_quiet.store(!running);
}

}  // namespace

bool kest_audio_noise_tick::next_sample(int16_t& left, int16_t& right) {
  const int32_t envelope = remaining_ * 2048 / length;
  random_ = random_ * 1103515245u + 12345u;
  const int32_t noise = int32_t(random_ & 4095) - 2048;
  accumulator_ = accumulator_ + envelope * noise - (accumulator_ >> 4);
  left = right = int16_t(accumulator_ / 4096);
  return --remaining_ > 0;
}

bool kest_audio_wall_bump::next_sample(int16_t& left, int16_t& right) {
  value_ = int16_t(value_ + step_);
  if (value_ >= limit) step_ = -step_;
  if (value_ <= -limit) step_ = -step_;
  left = right = value_;
  return --remaining_ > 0;
}

bool kest_audio_playout_mono_memory::next_sample(int16_t& left, int16_t& right) {
  if (position_ + 1 >= length_) return false;
  left = right = read_le16(data_ + position_);
  position_ += 2;
  return true;
}

bool kest_audio_playout_stereo_memory::next_sample(int16_t& left, int16_t& right) {
  if (position_ + 3 >= length_) return false;
  left = read_le16(data_ + position_);
  right = read_le16(data_ + position_ + 2);
  position_ += 4;
  return true;
}

output_pacer::clock::time_point output_pacer::after(unsigned long frames, clock::time_point now) {
  frames_ += frames;
  constexpr uint64_t rate = audio_mixer::sample_rate;
  const auto played = std::chrono::duration_cast<clock::duration>(
      std::chrono::seconds(frames_ / rate) + std::chrono::nanoseconds((frames_ % rate) * 1'000'000'000 / rate));
  const clock::time_point due = start_ + played;
  if (due < now) {
    start_ += now - due;
    return now;
  }
  return due - lead > now ? due - lead : now;
}

void audio_mixer::set_pacing_clock(std::function<output_pacer::clock::time_point()> now,
                                   std::function<void(output_pacer::clock::time_point)> sleep_until) {
  now_ = std::move(now);
  sleep_until_ = std::move(sleep_until);
}

void audio_mixer::pace(unsigned long frames) {
  const auto now = now_ ? now_() : output_pacer::clock::now();
  const auto until = pacer_.after(frames, now);
  if (until <= now) return;
  if (sleep_until_) sleep_until_(until);
  else std::this_thread::sleep_until(until);
}

audio_mixer::~audio_mixer() {
  audio_stop();
  collect_sources();
}

void audio_mixer::add(std::unique_ptr<kest_audio_object> source) {
  {
    std::lock_guard lock(active_mutex_);
    source->next_ = active_;
    active_ = source.release();
  }
  collect_sources();
}

void audio_mixer::collect_sources() {
  if (!running()) destroy_active();
  destroy_finished();
}

void audio_mixer::destroy_active() {
  kest_audio_object* list;
  {
    std::lock_guard lock(active_mutex_);
    list = active_;
    active_ = nullptr;
  }
  while (list) {
    kest_audio_object* next = list->next_;
    delete list;
    list = next;
  }
}

void audio_mixer::destroy_finished() {
  kest_audio_object* list;
  {
    std::lock_guard lock(finished_mutex_);
    list = finished_;
    finished_ = nullptr;
  }
  while (list) {
    kest_audio_object* next = list->next_;
    delete list;
    list = next;
  }
}

void audio_mixer::mix_frame(int16_t& left, int16_t& right) {
  int32_t sum_left = 0, sum_right = 0;
  {
    std::lock_guard lock(active_mutex_);
    kest_audio_object** link = &active_;
    while (kest_audio_object* s = *link) {
      kest_audio_object* next = s->next_;
      // Fresh for every source: one that ends without writing adds silence,
      // not a second copy of the sample the source before it wrote.
      int16_t l = 0, r = 0;
      if (!s->next_sample(l, r)) {
        *link = next;
        std::lock_guard finished_lock(finished_mutex_);
        s->next_ = finished_;
        finished_ = s;
      } else {
        link = &s->next_;
      }
      sum_left += l;
      sum_right += r;
    }
  }
  left = clip(sum_left);
  right = clip(sum_right);
}

bool audio_mixer::fill_buffer(int16_t* out, unsigned long frames) {
  for (unsigned long i = 0; i < frames; ++i) mix_frame(out[2 * i], out[2 * i + 1]);
  start_pending_.store(false, std::memory_order_release);
  return running();
}

size_t audio_mixer::active_count() {
  std::lock_guard lock(active_mutex_);
  size_t n = 0;
  for (auto* s = active_; s; s = s->next_) ++n;
  return n;
}

size_t audio_mixer::finished_count() {
  std::lock_guard lock(finished_mutex_);
  size_t n = 0;
  for (auto* s = finished_; s; s = s->next_) ++n;
  return n;
}

void audio_mixer::run_without_output() {
  running_.store(true, std::memory_order_release);
}

bool audio_mixer::audio_start() {
  if (running() || start_pending()) return false;
  collect_sources();
  running_.store(true, std::memory_order_release);
  start_failure_.clear();

  silence_alsa();
  prepare_jack_probe();
  PaError error = Pa_Initialize();
  const PaDeviceIndex device = error == paNoError ? Pa_GetDefaultOutputDevice() : paNoDevice;
  const PaDeviceInfo* info = device != paNoDevice ? Pa_GetDeviceInfo(device) : nullptr;
  PaStream* stream = nullptr;
  if (info) {
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = channels;
    out.sampleFormat = paInt16;
    out.suggestedLatency = info->defaultLowOutputLatency;
    out.hostApiSpecificStreamInfo = nullptr;
    // The pending flag must be up before the first callback can clear it.
    start_pending_.store(true, std::memory_order_release);
    pacer_.start(now_ ? now_() : output_pacer::clock::now());
    error = Pa_OpenStream(&stream, nullptr, &out, sample_rate, frames_per_buffer, paClipOff, stream_callback, this);
    if (error == paNoError) {
      error = Pa_StartStream(stream);
      if (error != paNoError) Pa_CloseStream(stream);
    }
  } else if (error == paNoError) {
    start_failure_ = "no output device";
  }
  if (error != paNoError) {
    start_failure_ = Pa_GetErrorText(error);
    const PaHostErrorInfo* host = error == paUnanticipatedHostError ? Pa_GetLastHostErrorInfo() : nullptr;
    if (host && host->errorText && *host->errorText) start_failure_ += std::string(": ") + host->errorText;
  }
  if (!start_failure_.empty()) {
    // Pa_Terminate balances the Pa_Initialize above whether or not that
    // succeeded far enough to count.
    Pa_Terminate();
    start_pending_.store(false, std::memory_order_release);
    running_.store(false, std::memory_order_release);
    stream_ = nullptr;
    return false;
  }
  stream_ = stream;
  return true;
}

void audio_mixer::audio_stop() {
  if (!running()) return;
  running_.store(false, std::memory_order_release);
  if (auto* stream = static_cast<PaStream*>(stream_)) {
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    stream_ = nullptr;
    // Every start initialised the library once; release it once, or a later
    // start would stack another initialisation on top.
    Pa_Terminate();
  }
  // A stream stopped before its first callback would otherwise leave the
  // flag up and refuse every later start.
  start_pending_.store(false, std::memory_order_release);
  collect_sources();
}


// CPU the process spends while the sound output runs with nothing to play:
// the cost of leaving "Enable Sounds" on in an idle client. Needs a paced
// device, e.g. jackd's dummy driver (ALSA's null device is not paced and
// would measure how fast the mixer can run instead):
//   jackd --no-realtime -d dummy -r 44100 -p 1024 &
//   build/bench/audio_idle_cpu 20
// Prints the process CPU time per wall-clock second with the output off and
// then on, over the same span each.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "audio/audio_mixer.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double cpu_share_over(int seconds) {
  const double before = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (cpu_seconds() - before) / wall;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  audio_mixer mixer;
  const double off = cpu_share_over(seconds);
  if (!mixer.audio_start()) {
    std::fprintf(stderr, "no output device\n");
    return 1;
  }
  const double on = cpu_share_over(seconds);
  std::printf("output off: %.3f%% of a core\noutput on:  %.3f%% of a core\n", off * 100, on * 100);
  mixer.audio_stop();
  return 0;
}

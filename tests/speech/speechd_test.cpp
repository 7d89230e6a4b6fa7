// The desktop's speech service for real: a private speech-dispatcher on a
// socket of its own, speaking through its silent dummy module into ALSA's
// null device. It ends by itself a few seconds after the last client left,
// and the test ends it at once anyway.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "speech/speech_output.h"
#include "support/child_process.h"

namespace {

constexpr const char* daemon_path = "/usr/bin/speech-dispatcher";

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(SpeechDispatcher, SpeaksThroughTheDummyModule) {
  if (!exists(daemon_path)) GTEST_SKIP() << "speech-dispatcher is not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("varnholm-speechd-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "conf");
  {
    std::ofstream conf(dir / "conf" / "speechd.conf");
    conf << "LogLevel 3\nLogDir \"" << dir.string() << "\"\nAudioOutputMethod \"alsa\"\n"
         << "DefaultModule dummy\nAddModule \"dummy\" \"sd_dummy\" \"\"\n";
  }
  const std::string socket = (dir / "socket").string();
  child_process daemon({"/usr/bin/env", std::string("ALSA_CONFIG_PATH=") + VARNHOLM_ASOUND_NULL, daemon_path, "-s",
                        "-t", "5", "-C", (dir / "conf").string(), "-c", "unix_socket", "-S", socket, "-P",
                        (dir / "pid").string(), "-L", dir.string()});
  // Its socket appears once it listens.
  for (int i = 0; i < 100 && !exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!exists(socket)) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "speech-dispatcher did not start here";
  }
  ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket).c_str(), 1);
  {
    std::unique_ptr<speech_output> speech = make_system_speech("varnholm-test");
    ASSERT_TRUE(speech->available());
    speech->set_rate(30);
    speech->set_volume(-20);
    EXPECT_TRUE(speech->speak("Health 10 of 20", speech_priority::message, false));
    EXPECT_TRUE(speech->speak("You see a goblin.", speech_priority::text, true));
    speech->stop();
    (void)speech->voices();
  }
  ::unsetenv("SPEECHD_ADDRESS");
  EXPECT_TRUE(daemon.terminate().has_value());
  std::filesystem::remove_all(dir);
}

TEST(SpeechDispatcher, NoServiceIsNotAvailable) {
  // Nothing listens on this socket and nothing may be started for it.
  const std::string socket = (std::filesystem::temp_directory_path() / "varnholm-no-speechd").string();
  ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket).c_str(), 1);
  ::setenv("SPEECHD_CMD", "/bin/false", 1);
  std::unique_ptr<speech_output> speech = make_system_speech("varnholm-test");
  ::unsetenv("SPEECHD_ADDRESS");
  ::unsetenv("SPEECHD_CMD");
  EXPECT_FALSE(speech->available());
  EXPECT_FALSE(speech->speak("anything", speech_priority::text, false));
}

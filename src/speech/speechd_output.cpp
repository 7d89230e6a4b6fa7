// The desktop's speech service through libspeechd. The connection is one
// socket to the local daemon (SPEECHD_ADDRESS names another); every call is
// a short exchange on it, made on the caller's thread.
#include <libspeechd.h>

#include <cstdlib>

#include <string>

#include "speech/speech_output.h"

namespace {

// Maps to speech-dispatcher's priorities; the last return is reached only by a value outside the
// enum.
SPDPriority priority_of(speech_priority p) {
  switch (p) {
    case speech_priority::text: return SPD_TEXT;
    case speech_priority::message: return SPD_MESSAGE;
    case speech_priority::important: return SPD_IMPORTANT;
  }
  return SPD_TEXT;
}

class speechd_output final : public speech_output {
 public:
  // Stays connectionless when the open fails; every method tests connection_ first, and
  // available() reports it.
  explicit speechd_output(std::string_view client) {
    const std::string name(client);
    char* error = nullptr;
    // The daemon is started on demand, as the desktop's own tools do.
    connection_ = spd_open2(name.c_str(), "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    // The library's error text is dropped; only the null connection tells of the failure.
    if (error) free(error);
  }
  // Copying is deleted below, so the one connection is closed once.
  ~speechd_output() override {
    if (connection_) spd_close(connection_);
  }
  speechd_output(const speechd_output&) = delete;
  speechd_output& operator=(const speechd_output&) = delete;

  bool available() const override { return connection_ != nullptr; }
  // Copied into a std::string, since a string_view need not end in a null byte.
  bool speak(std::string_view text, speech_priority priority, bool interrupt) override {
    if (!connection_) return false;
    if (interrupt) spd_cancel(connection_);
    const std::string line(text);
    // A negative result from spd_say means the service did not take the text.
    return spd_say(connection_, priority_of(priority), line.c_str()) >= 0;
  }
  void stop() override {
    if (connection_) spd_cancel(connection_);
  }
  void set_rate(int rate) override {
    if (connection_) spd_set_voice_rate(connection_, rate);
  }
  void set_pitch(int pitch) override {
    if (connection_) spd_set_voice_pitch(connection_, pitch);
  }
  void set_volume(int volume) override {
    if (connection_) spd_set_volume(connection_, volume);
  }
  void set_voice(std::string_view name) override {
    if (!connection_) return;
    const std::string voice(name);
    if (!voice.empty()) spd_set_synthesis_voice(connection_, voice.c_str());
  }
  std::vector<std::string> voices() override {
    std::vector<std::string> out;
    if (!connection_) return out;
    // A null-terminated array; nameless voices are skipped, and the names are copied before the
    // list is freed.
    SPDVoice** list = spd_list_synthesis_voices(connection_);
    if (!list) return out;
    for (SPDVoice** v = list; *v; ++v)
      if ((*v)->name) out.emplace_back((*v)->name);
    free_spd_voices(list);
    return out;
  }

 private:
  SPDConnection* connection_ = nullptr;
};

}  // namespace

std::unique_ptr<speech_output> make_system_speech(std::string_view client) {
  return std::make_unique<speechd_output>(client);
}

// The speech service as the client sees it: text spoken with a priority,
// stopped, and the voice's rate, pitch, volume and name. The desktop's
// service (speechd_output.h) and a recorder for tests implement it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How urgent a piece of speech is. Server text queues behind what is being
// said; a message (a read-out the player asked for) or an important one (a
// warning) may cut it short.
enum class speech_priority { text, message, important };

class speech_output {
 public:
  virtual ~speech_output() = default;
  // Whether a service answers; nothing is spoken otherwise.
  virtual bool available() const = 0;
  // Speaks UTF-8 text; `interrupt` silences what is being said and what
  // waits first. False when the service did not take it.
  virtual bool speak(std::string_view text, speech_priority priority, bool interrupt) = 0;
  // Silences what is being said and everything that waits.
  virtual void stop() = 0;
  // -100 (slowest, lowest, quietest) to 100; 0 is the service's default.
  virtual void set_rate(int rate) = 0;
  virtual void set_pitch(int pitch) = 0;
  virtual void set_volume(int volume) = 0;
  // A name from voices(); empty for the service's default.
  virtual void set_voice(std::string_view name) = 0;
  virtual std::vector<std::string> voices() = 0;
};

// Writes down what it was asked, for tests: "say TEXT", "interrupt TEXT"
// (spoken after silencing the rest), "stop", "rate N", "pitch N",
// "volume N", "voice NAME".
class recording_speech_output final : public speech_output {
 public:
  explicit recording_speech_output(bool available = true) : available_(available) {}
  bool available() const override { return available_; }
  bool speak(std::string_view text, speech_priority priority, bool interrupt) override;
  void stop() override { log.push_back("stop"); }
  void set_rate(int rate) override { log.push_back("rate " + std::to_string(rate)); }
  void set_pitch(int pitch) override { log.push_back("pitch " + std::to_string(pitch)); }
  void set_volume(int volume) override { log.push_back("volume " + std::to_string(volume)); }
  void set_voice(std::string_view name) override { log.push_back("voice " + std::string(name)); }
  std::vector<std::string> voices() override { return voice_names; }

  std::vector<std::string> log;
  std::vector<speech_priority> priorities;  // of each speak, in order
  std::vector<std::string> voice_names;

 private:
  bool available_;
};

// The desktop's speech service (speech-dispatcher), connected to at once;
// available() says whether that worked. `client` names the program to it.
std::unique_ptr<speech_output> make_system_speech(std::string_view client = "varnholm");

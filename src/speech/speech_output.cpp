/*
 * Recorder's speak: refused when unavailable, else logged as "say" or "interrupt" with its
 * priority kept alongside.
 */
#include "speech/speech_output.h"

bool recording_speech_output::speak(std::string_view text, speech_priority priority, bool interrupt) {
  if (!available_) return false;
  log.push_back((interrupt ? "interrupt " : "say ") + std::string(text));
  priorities.push_back(priority);
  return true;
}

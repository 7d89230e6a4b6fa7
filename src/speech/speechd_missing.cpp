// Built without the speech service's library: nothing is ever available.
#include "speech/speech_output.h"

std::unique_ptr<speech_output> make_system_speech(std::string_view) {
  return std::make_unique<recording_speech_output>(false);
}

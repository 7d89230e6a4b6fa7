/*
 * Keeps the sound switch and the audio output in step: a failed start always turns the switch back
 * off.
 */
#include "audio/sound_switch.h"

#include "audio/audio_mixer.h"
#include "config/preferences.h"

void start_audio_if_enabled(audio_mixer& mixer, preferences& prefs) {
  // At start-up the output opens only when the stored value is exactly 1; toggle_sound treats any
  // nonzero value as on.
  if (prefs.system_audio_enable == 1 && !mixer.audio_start()) prefs.system_audio_enable = 0;
}

bool toggle_sound(audio_mixer& mixer, preferences& prefs) {
  if (prefs.system_audio_enable) {
    prefs.system_audio_enable = 0;
    mixer.audio_stop();
  } else {
    prefs.system_audio_enable = 1;
    if (!mixer.audio_start()) prefs.system_audio_enable = 0;
  }
  return prefs.system_audio_enable != 0;
}

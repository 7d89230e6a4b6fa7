// The sound switch ("Enable Sounds", the "system_audio_enable" setting) and
// the output it controls: a start that fails leaves the switch off, so the
// client runs silently and the menu shows the truth.
#pragma once

class audio_mixer;
class preferences;

// At start-up: opens the output when the switch is on.
void start_audio_if_enabled(audio_mixer& mixer, preferences& prefs);

// The menu item: flips the switch, opening or closing the output. The final
// value of the switch, for the item's tick.
bool toggle_sound(audio_mixer& mixer, preferences& prefs);

// Sound output, the sound tags and the vote menu in the frame.
#include "app/kest_mw.h"

void kest_mw::create_audio() {}

void kest_mw::audio_tag(const tag_route&, std::string_view) {}

void kest_mw::audio_tick() {}

void kest_mw::save_audio_state() {}

void kest_mw::close_audio() {}

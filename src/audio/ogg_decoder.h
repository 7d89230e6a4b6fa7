// Decoding one sound effect file with the integer Ogg Vorbis decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct decoded_sound {
  enum class outcome { missing, unusable, loaded };
  outcome result = outcome::missing;
  // 16-bit signed little-endian mono samples; length in bytes.
  std::unique_ptr<uint8_t[]> data;
  size_t length = 0;
  int channels = 0;
};

// Effects are 44.1 kHz mono and shorter than 10 seconds (882000 bytes):
// anything else is unusable, and so is a file the decoder cannot open.
inline constexpr int32_t sound_rate = 44100;
inline constexpr size_t max_sound_bytes = 882000;

decoded_sound decode_sound_file(const std::string& path);

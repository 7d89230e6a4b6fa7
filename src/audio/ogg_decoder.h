// Decoding one sound effect file with the integer Ogg Vorbis decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// An effect is one Ogg stream; a file chained from more is unusable. The
// decoder sets up every chained stream in full before a single sample comes
// out, so a file of hundreds of tiny streams would hold the caller for a
// second and more.
inline constexpr int max_sound_streams = 2;

// The number of streams that begin in `file` (pages marked as a stream's
// first), counting no further than `limit` + 1.
int count_ogg_streams(std::FILE* file, int limit);

decoded_sound decode_sound_file(const std::string& path);

#include "audio/ogg_decoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

// The decoder writes samples in the machine's byte order and the mixer reads
// them as little-endian.
static_assert(std::endian::native == std::endian::little);

int count_ogg_streams(std::FILE* file, int limit) {
  // Every page is found by its capture pattern, as the decoder resyncs over
  // bytes between pages, so nothing hidden behind junk escapes the count.
  constexpr char capture[] = "OggS";
  constexpr size_t header = 27;  // up to the segment count
  std::string window;
  char chunk[65536];
  int streams = 0;
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    window.append(chunk, got);
    size_t at = 0;
    while ((at = window.find(capture, at, 4)) != std::string::npos && at + header <= window.size()) {
      const auto type = static_cast<unsigned char>(window[at + 5]);
      if (window[at + 4] == 0 && (type & 0x02) && ++streams > limit) return streams;
      at += 4;
    }
    // Keep the tail that may hold a page header cut by the chunk: exactly
    // the positions not examined above.
    window.erase(0, window.size() >= header ? window.size() - (header - 1) : 0);
  }
  return streams;
}

decoded_sound decode_sound_file(const std::string& path) {
  decoded_sound out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return out;  // missing
  out.result = decoded_sound::outcome::unusable;
  if (count_ogg_streams(file, max_sound_streams) > max_sound_streams) {
    std::fclose(file);
    return out;
  }
  std::rewind(file);

  OggVorbis_File vf;
  if (ov_open(file, &vf, nullptr, 0) < 0) {
    // On failure the decoder has not taken the file over.
    std::fclose(file);
    return out;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  const ogg_int64_t samples = ov_pcm_total(&vf, -1);
  if (!info || info->rate != sound_rate || info->channels != 1 || samples < 0 ||
      samples * info->channels * 2 >= ogg_int64_t(max_sound_bytes)) {
    ov_clear(&vf);
    return out;
  }
  const size_t total = size_t(samples) * 2;
  auto buffer = std::make_unique<uint8_t[]>(total);  // zeroed: a short decode leaves silence
  size_t filled = 0;
  int bitstream = 0;
  while (filled < total) {
    const int want = int(std::min<size_t>(4096, total - filled));
    const long got = ov_read(&vf, reinterpret_cast<char*>(buffer.get() + filled), want, &bitstream);
    if (got <= 0) break;
    filled += size_t(got);
  }
  ov_clear(&vf);  // also closes the file
  out.result = decoded_sound::outcome::loaded;
  out.data = std::move(buffer);
  out.length = total;
  out.channels = 1;
  return out;
}

#include "audio/ogg_decoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstdio>

// The decoder writes samples in the machine's byte order and the mixer reads
// them as little-endian.
static_assert(std::endian::native == std::endian::little);

decoded_sound decode_sound_file(const std::string& path) {
  decoded_sound out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return out;  // missing
  out.result = decoded_sound::outcome::unusable;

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

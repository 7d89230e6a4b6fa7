// The decompression layer under the stream parser: any bytes from the
// server, in pieces of any size, into an output buffer of any size. It must
// never write past the room it is given, never make more than the ratio
// allows, and bytes that cannot start a telnet command pass unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/mccp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int room = 1 + data[0] % 64;
  const size_t piece = 1 + data[1] % 32;
  data += 2;
  size -= 2;
  mccp_decoder d;
  std::vector<char> out(size_t(room) + 1);
  std::string pending, made;
  long total = 0;
  for (size_t at = 0; at < size || !pending.empty();) {
    const size_t n = std::min(piece, size - at);
    pending.append(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    out[size_t(room)] = 'G';
    const mccp_decoder::step s = d.decode(pending.data(), int(pending.size()), out.data(), room);
    if (s.made < 0 || s.made > room || s.used < 0 || s.used > int(pending.size()) || out[size_t(room)] != 'G') std::abort();
    pending.erase(0, size_t(s.used));
    made.append(out.data(), size_t(s.made));
    total += s.made;
    d.take_reply();
    if (d.failure()) return 0;
    if (s.used == 0 && s.made == 0 && n == 0) break;
  }
  if (total > long(size) * mccp_decoder::max_ratio + mccp_decoder::ratio_window) std::abort();
  // Without IAC nothing can be negotiated: the bytes pass as they are.
  if (!std::memchr(data, 255, size) && made != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  return 0;
}

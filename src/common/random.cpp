#include "common/random.h"

namespace {
constexpr uint32_t multiplier = 809430660u;
constexpr uint32_t seed_multiplier = 69069u;
constexpr uint32_t seed_increment = 12345u;
constexpr uint32_t initial_carry = 0x159A5851u;
}  // namespace

void random_generator::seed(uint32_t x) {
  for (uint32_t& r : ring) {
    r = x;
    x = x * seed_multiplier + seed_increment;
  }
  carry = initial_carry;
  index = 0;
}

void random_generator::mix_in(uint32_t a) {
  ring[0] ^= a;
  for (int i = 0; i < 17; ++i) next();
}

uint32_t random_generator::next() {
  const uint64_t t = uint64_t(ring[index]) * multiplier + carry;
  ring[index] = uint32_t(t);
  carry = uint32_t(t >> 32);
  index = (index + 1) & 7u;
  return uint32_t(t);
}

int random_generator::next_below(int n) { return int((uint64_t(uint32_t(n)) * (next() & 0xFFFFu)) >> 16); }

float random_generator::next_unit() {
  // 31 bits scaled by 2^-31 can round up to 1.0f in single precision; the
  // range is [0, 1), so the largest float below 1 stands in for it.
  const float u = float(next() >> 1) * (1.0f / 2147483648.0f);
  return u < 1.0f ? u : 0.99999994f;
}

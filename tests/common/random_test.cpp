/*
 * Pins down the exact arithmetic of random_generator and of the identifier built from it. A
 * default generator starts with a known ring of words, a carry and an index. Each draw multiplies
 * the ring word at the index by a fixed factor and adds the carry, in 64 bits. The low half is
 * stored back and returned, the high half becomes the new carry, and the index moves on, wrapping
 * after eight draws. The tests redo these steps by hand, so any change to a constant or to the
 * order of steps shows up as a mismatch.
 */
#include "common/random.h"

#include <gtest/gtest.h>

#include "config/identifier.h"

TEST(RandomGenerator, SeedFillsTheRingAndFirstDrawIsExact) {
  random_generator r;
  EXPECT_EQ(r.ring[0], 123456789u);
  // ring[1] is derived from ring[0] by multiplying and adding, truncated to 32 bits.
  EXPECT_EQ(r.ring[1], uint32_t(123456789u * 69069u + 12345u));
  EXPECT_EQ(r.carry, 362436689u);
  EXPECT_EQ(r.index, 0u);
  // Worked through: t = 123456789 * 809430660 + 362436689 in 64 bits. The draw is the low 32 bits
  // of t and the new carry is the high 32 bits.
  const uint64_t t = uint64_t(123456789u) * 809430660u + 362436689u;
  EXPECT_EQ(r.next(), uint32_t(t));
  EXPECT_EQ(r.carry, uint32_t(t >> 32));
  EXPECT_EQ(r.ring[0], uint32_t(t));
  EXPECT_EQ(r.index, 1u);
}

TEST(RandomGenerator, IndexWrapsAfterEightDraws) {
  random_generator r;
  for (int i = 0; i < 8; ++i) r.next();
  EXPECT_EQ(r.index, 0u);
  // The ninth draw multiplies the word the first draw left behind.
  random_generator probe;
  // first is what draw one stored in ring[0]. After seven more draws the index is back on that
  // slot, and probe.carry is whatever draw eight left behind.
  const uint32_t first = probe.next();
  for (int i = 0; i < 7; ++i) probe.next();
  const uint64_t t = uint64_t(first) * 809430660u + probe.carry;
  EXPECT_EQ(r.next(), uint32_t(t));
}

TEST(RandomGenerator, MixInXorsThenStirsSeventeenTimes) {
  random_generator a, b;
  // mix_in XORs the value into ring[0] and then makes seventeen draws whose results are discarded;
  // b repeats this by hand.
  a.mix_in(0xDEADBEEF);
  b.ring[0] ^= 0xDEADBEEF;
  for (int i = 0; i < 17; ++i) b.next();
  EXPECT_EQ(a.next(), b.next());
  EXPECT_EQ(a.index, b.index);
}

TEST(RandomGenerator, Ranges) {
  random_generator a;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(a.next_below(1), 0);
  random_generator c16, d16;
  // For a bound of 65536, next_below gives exactly the low 16 bits of the raw draw.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(uint32_t(c16.next_below(65536)), d16.next() & 0xFFFFu) << i;
  random_generator c;
  for (int i = 0; i < 1000; ++i) {
    const int v = c.next_below(6);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 6);
  }
}

TEST(RandomGenerator, UnitNeverReachesOne) {
  // Force the largest draw: a ring word and carry that give 0xFFFFFFFF.
  random_generator r;
  // With ring[0] = 0 the product is zero, so the draw equals the carry, 0xFFFFFFFF, which is the
  // largest possible value. Dividing that by 2^32 in float precision would round to 1.0f.
  r.ring[0] = 0;
  r.carry = 0xFFFFFFFFu;
  EXPECT_LT(r.next_unit(), 1.0f);
  random_generator s;
  for (int i = 0; i < 10000; ++i) {
    const float u = s.next_unit();
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
  }
}

TEST(RandomGenerator, SameSeedSameSequence) {
  random_generator a, b;
  a.seed(42);
  b.seed(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next(), b.next());
}

// The identifier is 'DFLT' followed by 28 hex digits. Each digit is the low four bits of one
// successive draw from a generator in its default state.
TEST(Identifier, DefaultFormFromTheGenerator) {
  random_generator r, probe;
  const std::string id = generate_identifier(r);
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.substr(0, 4), "DFLT");
  for (size_t i = 4; i < id.size(); ++i) EXPECT_EQ(id[i], "0123456789abcdef"[probe.next() & 0xF]) << i;
}

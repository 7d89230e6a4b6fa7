/*
 * Builds the default identifier from 28 draws, advancing the caller's generator 28 steps.
 */
#include "config/identifier.h"

#include "common/random.h"

std::string generate_identifier(random_generator& rng) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string id = "DFLT";
  for (int i = 0; i < 28; ++i) id += digits[rng.next() & 0xF];
  return id;
}

// Multiply-with-carry generator with a lag of eight words. Decoration and
// default identifiers draw from it; it is not for anything secret.
#pragma once

#include <cstdint>

class random_generator {
 public:
  static constexpr uint32_t default_seed = 123456789u;

  random_generator() { seed(default_seed); }

  void seed(uint32_t x);
  // Folds an outside value (the start time) into the state, then stirs.
  void mix_in(uint32_t a);
  uint32_t next();
  // 0 .. n-1 for n from 1 to 65536.
  int next_below(int n);
  // [0, 1) in single precision.
  float next_unit();

  uint32_t index = 0;
  uint32_t ring[8] = {};
  uint32_t carry = 0;
};

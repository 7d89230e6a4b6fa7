// Walking the words of a tag payload: words are separated by blanks, tabs
// and line feeds, numbers read by leading-number conversion.
#pragma once

#include <string_view>

#include "common/words.h"

class payload_words {
 public:
  explicit payload_words(std::string_view text) : rest_(text) {}
  // The next word, or an empty view at the end.
  std::string_view next() {
    while (!rest_.empty() && is_word_end(rest_.front())) rest_.remove_prefix(1);
    size_t n = 0;
    while (n < rest_.size() && !is_word_end(rest_[n])) ++n;
    const std::string_view word = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return word;
  }
  // What is left after the separators that follow the last word read.
  std::string_view remainder() const {
    std::string_view r = rest_;
    while (!r.empty() && is_word_end(r.front())) r.remove_prefix(1);
    return r;
  }

 private:
  std::string_view rest_;
};

// A word that starts like a number: a digit, or a sign and a digit.
constexpr bool looks_numeric(std::string_view w) {
  if (w.empty()) return false;
  const size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
  return i < w.size() && w[i] >= '0' && w[i] <= '9';
}

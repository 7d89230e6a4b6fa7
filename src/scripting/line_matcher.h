// Finds which of many patterns occur in a line in one pass over it. Every
// pattern brings a literal that must occur wherever it matches (the text of
// a plain or whole-word pattern, the longest run of plain characters a
// regular expression cannot do without); one automaton over all the
// literals, ASCII case folded, finds the candidates, and only those are
// checked properly. A regular expression without such a literal is checked
// on every line.
//
// Regular expressions are POSIX extended ones (with GNU's \w, \b, \< and
// \>), run by the C library, which needs no recursion and so no stack in
// proportion to the line.
#pragma once

#include <regex.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/script_rules.h"

// One pattern, ready to match.
class compiled_pattern {
 public:
  // False (with a reason) when a regular expression does not compile.
  bool compile(std::string_view pattern, match_kind kind, bool ignore_case, std::string& error);
  // The literal every match contains, folded to lower case; empty when none.
  const std::string& literal() const { return literal_; }

  // The first match at or after `from`: its captures (the whole match
  // first, as offsets into `text`); false when there is none.
  static constexpr int most_captures = 10;
  struct match {
    size_t begin[most_captures];
    size_t end[most_captures];
    int count = 0;
  };
  bool find(std::string_view text, size_t from, match& m) const;

 private:
  struct regex_free {
    void operator()(regex_t* r) const {
      regfree(r);
      delete r;
    }
  };
  match_kind kind_ = match_kind::substring;
  bool ignore_case_ = true;
  std::string pattern_;
  std::string literal_;
  std::unique_ptr<regex_t, regex_free> regex_;
};

// The literal a POSIX extended expression cannot match without, folded to
// lower case; empty when it has none that is sure (alternatives, for one).
std::string required_literal(std::string_view pattern);

// The literals of a pattern set, found in a line. Most bytes of a line
// begin no literal, and a filter that looks at each position on its own
// (the first four bytes of the literals, hashed; the first two or one of
// shorter ones) finds the few where one may; the trie of the literals is
// walked from those alone. The positions are independent of one another,
// where the steps of an automaton each wait on the one before. A line
// built to make the walks long (a literal's head over and over) hands its
// rest to the Aho-Corasick automaton, so a line costs at most a few steps
// per byte.
class literal_index {
 public:
  // Adds a literal (folded to lower case), returns its number.
  int add(std::string_view literal);
  void build();
  bool empty() const { return literals_ == 0; }
  // Calls `hit(number)` for every literal occurring in the text, once per
  // occurrence. Allocates nothing.
  template <typename F>
  void scan(std::string_view text, F&& hit) const {
    if (literals_ == 0) return;
    if (!filtered_) {
      scan_automaton(text, 0, hit);
      return;
    }
    if (short_)
      scan_filtered<true>(text, hit);
    else
      scan_filtered<false>(text, hit);
  }

 private:
  // The filter keys of the bytes at `p`: what case folding leaves of them
  // (every ASCII letter's bit 0x20 set), in one number.
  static uint32_t key4(const unsigned char* p) {
    uint32_t k;
    std::memcpy(&k, p, 4);
    return k | 0x20202020u;
  }
  static uint16_t key2(const unsigned char* p) {
    uint16_t k;
    std::memcpy(&k, p, 2);
    return uint16_t(k | 0x2020u);
  }
  static uint32_t hash4(uint32_t key) { return (key * 0x9E3779B1u) >> 16; }
  static bool bit(const uint64_t* set, uint32_t n) { return (set[n >> 6] >> (n & 63)) & 1; }

  void build_filter();

  template <bool Short, typename F>
  void scan_filtered(std::string_view text, F&& hit) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t budget = 4 * n + 64;  // trie steps the walks may take
    auto start_at = [&](size_t i) {
      if (budget <= size_t(deepest_)) return false;
      budget -= walk(p, i, n, hit);
      return true;
    };
    size_t i = 0;
    for (; i + 4 <= n; ++i) {
      bool may = bit(start4_, hash4(key4(p + i)));
      if constexpr (Short) may = may || bit(start2_, key2(p + i)) || bit(start1_, uint32_t(p[i] | 0x20));
      if (may && !start_at(i)) return scan_automaton(text, i, hit);
    }
    if constexpr (Short)
      for (; i < n; ++i) {
        const bool may = (i + 2 <= n && bit(start2_, key2(p + i))) || bit(start1_, uint32_t(p[i] | 0x20));
        if (may && !start_at(i)) return scan_automaton(text, i, hit);
      }
  }

  // The literals beginning at `i`, along the trie; returns the steps taken.
  template <typename F>
  size_t walk(const unsigned char* p, size_t i, size_t n, F& hit) const {
    int32_t row = 0;
    size_t j = i;
    for (; j < n; ++j) {
      const int32_t code = trie_[size_t(row) + class_of_[p[j]]];
      if (code < 0) break;
      row = code >> 1;
      if (code & 1) {
        const size_t state = size_t(row / classes_);
        for (int32_t k = own_begin_[state]; k < own_begin_[state + 1]; ++k) hit(own_[size_t(k)]);
      }
    }
    return j - i + 1;
  }

  // The automaton from `from` on, as if the text began there: it finds
  // every literal that begins there or later.
  template <typename F>
  void scan_automaton(std::string_view text, size_t from, F& hit) const {
    // Each entry is the next state's row (its number times the classes)
    // shifted up one bit, the low bit set when literals end there: one load
    // per byte, the state's number worked out only on a hit.
    int32_t row = 0;
    for (const char ch : text.substr(from)) {
      const int32_t code = next_[size_t(row) + class_of_[static_cast<unsigned char>(ch)]];
      row = code >> 1;
      if (code & 1) {
        const size_t state = size_t(row / classes_);
        for (int32_t i = out_begin_[state]; i < out_begin_[state + 1]; ++i) hit(outputs_[size_t(i)]);
      }
    }
  }

  std::vector<std::string> pending_;
  int literals_ = 0;
  int32_t classes_ = 1;
  uint8_t class_of_[256] = {};
  std::vector<int32_t> next_;       // state * classes + class: see scan_automaton
  std::vector<int32_t> out_begin_;  // outputs of state s: [out_begin_[s], out_begin_[s + 1])
  std::vector<int32_t> outputs_;
  // The plain trie, coded as next_ is but -1 where no literal goes on, and
  // the literals that end at each of its states (not those that end in it).
  std::vector<int32_t> trie_;
  std::vector<int32_t> own_begin_;
  std::vector<int32_t> own_;
  int32_t deepest_ = 0;  // the longest literal
  // Whether the filter keys cannot tell apart two bytes the trie takes as
  // one (true unless case folding reaches past ASCII); without it every
  // line goes through the automaton.
  bool filtered_ = false;
  // Starts of literals of four bytes or more (by hash4 of their first
  // four), of two or three (key2) and of one (its folded byte); short_ when
  // there are any of the last two kinds.
  bool short_ = false;
  uint64_t start4_[1024] = {};
  uint64_t start2_[1024] = {};
  uint64_t start1_[4] = {};
};

// A set of patterns: which of them match a line, found in one pass.
class pattern_set {
 public:
  void clear();
  // Returns the pattern's number (its order), or -1 with `error` set.
  int add(std::string_view pattern, match_kind kind, bool ignore_case, std::string& error);
  void build();
  size_t size() const { return patterns_.size(); }
  const compiled_pattern& pattern(int n) const { return patterns_[size_t(n)]; }
  // The numbers of the patterns that may match, in order, into `out`
  // (cleared first); a candidate still has to be checked with find. No
  // allocation once `out` and the set's own buffers have grown.
  void candidates(std::string_view text, std::vector<int>& out) const;

 private:
  std::vector<compiled_pattern> patterns_;
  literal_index index_;
  std::vector<std::vector<int>> by_literal_;  // literal number -> patterns
  std::vector<int> always_;                   // patterns without a literal
  mutable std::vector<uint8_t> seen_;
};

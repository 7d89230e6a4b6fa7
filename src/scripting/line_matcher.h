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

#include <algorithm>
#include <cstdint>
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

// The Aho-Corasick automaton over the literals. Its steps each wait on the
// one before (the next state is a load from the table at the current one),
// so a long line runs as stretches side by side, each with its own state:
// the steps of one stretch fill the wait of another. A stretch starts as
// far back as the longest literal reaches, reporting only what ends in its
// own part, so every occurrence is reported by exactly one.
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
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Stretches side by side are worth their warm-up over the longest
    // literal once the line is longer than that by some way.
    const size_t deepest = size_t(deepest_);
    if (n >= 2 * deepest + 48)
      scan_side_by_side<4>(p, n, hit);
    else if (n >= deepest + 16)
      scan_side_by_side<2>(p, n, hit);
    else
      scan_stretch(p, 0, n, 0, hit);
  }

 private:
  // Each entry is the next state's row (its number times the classes)
  // shifted up one bit, the low bit set when literals end there: one load
  // per byte, the state's number worked out only on a hit.
  template <typename F>
  void report(int32_t row, F& hit) const {
    const size_t state = size_t(row / classes_);
    for (int32_t i = out_begin_[state]; i < out_begin_[state + 1]; ++i) hit(outputs_[size_t(i)]);
  }

  // The automaton over [from, end) from its start, reporting the literals
  // that end at `report_from` or later.
  template <typename F>
  void scan_stretch(const unsigned char* p, size_t from, size_t end, size_t report_from, F& hit) const {
    const int32_t* const next = next_.data();
    int32_t row = 0;
    for (size_t j = from; j < end; ++j) {
      const int32_t code = next[size_t(row) + class_of_[p[j]]];
      row = code >> 1;
      if ((code & 1) && j >= report_from) report(row, hit);
    }
  }

  // K stretches of (nearly) the same number of steps: stretch c starts at
  // c * (steps - warm) and reports from `warm` bytes on, where stretch c - 1
  // stops.
  template <int K, typename F>
    requires(K == 2 || K == 4)
  void scan_side_by_side(const unsigned char* p, size_t n, F& hit) const {
    const int32_t* const next = next_.data();
    const size_t warm = size_t(deepest_) - 1;
    const size_t steps = (n + (K - 1) * warm + K - 1) / K;
    size_t begin[K], report_from[K], end[K];
    int32_t row[K];
    size_t common = steps;
    for (int c = 0; c < K; ++c) {
      begin[c] = size_t(c) * (steps - warm);
      report_from[c] = c == 0 ? 0 : begin[c] + warm;
      end[c] = std::min(n, begin[c] + steps);
      common = std::min(common, end[c] - begin[c]);
    }
    // Each stretch's state in a register of its own: an array would keep
    // it in memory, and the store and load would join every step's wait.
    auto step = [&](int c, int32_t& r, size_t t) {
      const size_t j = begin[c] + t;
      const int32_t code = next[size_t(r) + class_of_[p[j]]];
      r = code >> 1;
      if ((code & 1) && j >= report_from[c]) report(r, hit);
    };
    int32_t r0 = 0, r1 = 0, r2 = 0, r3 = 0;
    for (size_t t = 0; t < common; ++t) {
      step(0, r0, t);
      step(1, r1, t);
      if constexpr (K == 4) {
        step(2, r2, t);
        step(3, r3, t);
      }
    }
    row[0] = r0;
    row[1] = r1;
    if constexpr (K == 4) {
      row[2] = r2;
      row[3] = r3;
    }
    for (int c = 0; c < K; ++c)
      for (size_t j = begin[c] + common; j < end[c]; ++j) {
        const int32_t code = next[size_t(row[c]) + class_of_[p[j]]];
        row[c] = code >> 1;
        if ((code & 1) && j >= report_from[c]) report(row[c], hit);
      }
  }

  std::vector<std::string> pending_;
  int literals_ = 0;
  int32_t deepest_ = 1;  // the longest literal
  int32_t classes_ = 1;
  uint8_t class_of_[256] = {};
  std::vector<int32_t> next_;       // state * classes + class: see report
  std::vector<int32_t> out_begin_;  // outputs of state s: [out_begin_[s], out_begin_[s + 1])
  std::vector<int32_t> outputs_;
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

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

// The automaton over the literals.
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
    // Each entry is the next state's row (its number times the classes)
    // shifted up one bit, the low bit set when literals end there: one load
    // per byte, the state's number worked out only on a hit.
    int32_t row = 0;
    for (const char ch : text) {
      const int32_t code = next_[size_t(row) + class_of_[static_cast<unsigned char>(ch)]];
      row = code >> 1;
      if (code & 1) {
        const size_t state = size_t(row / classes_);
        for (int32_t i = out_begin_[state]; i < out_begin_[state + 1]; ++i) hit(outputs_[size_t(i)]);
      }
    }
  }

 private:
  std::vector<std::string> pending_;
  int literals_ = 0;
  int32_t classes_ = 1;
  uint8_t class_of_[256] = {};
  std::vector<int32_t> next_;       // state * classes + class: see scan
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

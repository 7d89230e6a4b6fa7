/*
 * Compiles plain, whole-word and POSIX extended patterns and works out for each one the literal
 * that every match must contain. Those literals go into an Aho-Corasick automaton over byte
 * classes, so one pass over a line names the candidate patterns. pattern_set::add compiles a
 * pattern and files it under its literal, or among those tried on every line. build must run after
 * the last add and before candidates, which scans the line, drops duplicates and sorts the pattern
 * numbers. Each candidate is then confirmed with compiled_pattern::find.
 */
#include "scripting/line_matcher.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace {

// ASCII folding through tolower; the cast keeps bytes above 127 from reaching tolower as negative
// values.
char fold(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold(c);
  return out;
}

// A byte that counts as part of a word for whole-word matching: a letter, a digit or an
// underscore.
bool word_byte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Finds what at or after from, comparing folded bytes one by one when ignore_case is set; npos
// once the rest of the text is shorter than what.
size_t find_text(std::string_view text, std::string_view what, size_t from, bool ignore_case) {
  if (!ignore_case) return text.find(what, from);
  if (what.empty()) return from <= text.size() ? from : std::string_view::npos;
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && fold(text[i + k]) == fold(what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

// Whether the expression has an alternative outside every group and
// bracket: then no part of it is sure to match.
bool top_level_alternative(std::string_view p) {
  // Tracks group nesting; escaped characters are skipped and bracket expressions passed over
  // whole, so neither \| nor [a|b] counts. Example: "a(b|c)" gives false, "ab|cd" gives true.
  int depth = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      // A ']' first in the bracket, even after '^', is a member and not its end.
      ++i;
      if (i < p.size() && p[i] == '^') ++i;
      if (i < p.size() && p[i] == ']') ++i;
      while (i < p.size() && p[i] != ']') ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == '|' && depth == 0) {
      return true;
    }
  }
  return false;
}

// Collects runs of plain characters, ending a run at anything that may match other text or
// nothing, and keeps the longest. A character followed by *, ? or { leaves the run because it may
// be absent; one followed by + joins the run and then ends it, since at least one copy is sure.
// Example: "abc+def" gives "abc" (the tie with "def" keeps the first), "ab*" gives "a".
std::string required_literal(std::string_view p) {
  // Groups are passed over whole below, so only an alternative outside
  // them leaves nothing sure.
  if (top_level_alternative(p)) return {};
  std::string best, run;
  auto end_run = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  auto quantifier_at = [&](size_t i) { return i < p.size() && (p[i] == '*' || p[i] == '?' || p[i] == '{'); };
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      // A trailing backslash leaves nothing sure.
      if (i + 1 >= p.size()) return {};
      const char e = p[i + 1];
      ++i;
      if (std::isalnum(static_cast<unsigned char>(e))) {
        end_run();  // \w, \b, \1 ...: classes, anchors, back references
        continue;
      }
      // An escaped punctuation character matches itself, unless a quantifier follows that may make
      // it absent.
      if (quantifier_at(i + 1)) end_run();
      else run += fold(e);
      continue;
    }
    if (c == '(') {
      end_run();
      // Skips to the matching ')', counting nested groups; a group's contents may be optional or
      // repeated, so none of it is used.
      int depth = 0;
      for (; i < p.size(); ++i) {
        if (p[i] == '\\') ++i;
        else if (p[i] == '(') ++depth;
        else if (p[i] == ')' && --depth == 0) break;
      }
      continue;
    }
    if (c == '[') {
      end_run();
      ++i;
      if (i < p.size() && p[i] == '^') ++i;
      if (i < p.size() && p[i] == ']') ++i;
      while (i < p.size() && p[i] != ']') ++i;
      continue;
    }
    // Interval bounds such as {2,3} are passed over; the character before them has already ended
    // the run.
    if (c == '{') {
      end_run();
      while (i < p.size() && p[i] != '}') ++i;
      continue;
    }
    if (c == '.' || c == '^' || c == '$' || c == '*' || c == '?' || c == ')' || c == ']' || c == '}') {
      end_run();
      continue;
    }
    if (c == '+') {
      end_run();
      continue;
    }
    if (quantifier_at(i + 1)) {
      end_run();
      continue;
    }
    // Folded to lower case because the automaton compares folded bytes, even for a case-sensitive
    // expression; the candidates are then a superset and find settles the case.
    run += fold(c);
    if (i + 1 < p.size() && p[i + 1] == '+') end_run();
  }
  end_run();
  return best;
}

// ---- compiled_pattern

bool compiled_pattern::compile(std::string_view pattern, match_kind kind, bool ignore_case, std::string& error) {
  kind_ = kind;
  ignore_case_ = ignore_case;
  pattern_ = pattern;
  // Any earlier expression is dropped first, so a failed compile leaves no stale one behind.
  regex_.reset();
  if (kind != match_kind::regex) {
    // The literal of a plain or whole-word pattern is the whole pattern, folded to suit the
    // automaton.
    literal_ = folded(pattern);
    if (pattern.empty()) {
      error = "an empty pattern matches every line";
      return false;
    }
    return true;
  }
  literal_ = required_literal(pattern);
  auto r = std::unique_ptr<regex_t, regex_free>(new regex_t);
  // pattern_ is a std::string, so c_str gives the terminated text regcomp needs.
  const int code = regcomp(r.get(), pattern_.c_str(), REG_EXTENDED | (ignore_case ? REG_ICASE : 0));
  if (code != 0) {
    char message[256];
    regerror(code, r.get(), message, sizeof message);
    error = message;
    delete r.release();  // regcomp failed: nothing to free inside
    return false;
  }
  regex_ = std::move(r);
  return true;
}

bool compiled_pattern::find(std::string_view text, size_t from, match& m) const {
  // A start past the end finds nothing; a start equal to the size may still match an empty
  // expression.
  if (from > text.size()) return false;
  if (kind_ != match_kind::regex) {
    // After a rejected whole-word hit the search resumes one byte later, so overlapping places are
    // tried. Example: in "xab ab" the word ab is rejected at 1 and found at 4.
    for (size_t at = from;; ++at) {
      at = find_text(text, pattern_, at, ignore_case_);
      if (at == std::string_view::npos) return false;
      const size_t end = at + pattern_.size();
      if (kind_ == match_kind::word &&
          ((at > 0 && word_byte(text[at - 1])) || (end < text.size() && word_byte(text[end]))))
        continue;
      m.begin[0] = at;
      m.end[0] = end;
      m.count = 1;
      return true;
    }
  }
  if (!regex_) return false;
  regmatch_t found[most_captures];
  found[0].rm_so = regoff_t(from);
  found[0].rm_eo = regoff_t(text.size());
  // The line is not terminated where the view ends: REG_STARTEND bounds it.
  const int flags = REG_STARTEND | (from > 0 ? REG_NOTBOL : 0);
  // REG_NOTBOL keeps ^ from matching at a start inside the line; the offsets come back relative to
  // text.data(), not to from.
  if (regexec(regex_.get(), text.data(), most_captures, found, flags) != 0) return false;
  // count ends one past the highest group that took part, so group 0 alone gives 1; groups that
  // did not take part read as empty ranges at 0.
  m.count = 0;
  for (int i = 0; i < most_captures; ++i) {
    if (found[i].rm_so < 0) {
      m.begin[i] = m.end[i] = 0;
    } else {
      m.begin[i] = size_t(found[i].rm_so);
      m.end[i] = size_t(found[i].rm_eo);
      m.count = i + 1;
    }
  }
  // A non-participating group in the middle reads as empty.
  for (int i = 0; i < m.count; ++i)
    if (found[i].rm_so < 0) m.begin[i] = m.end[i] = 0;
  return m.count > 0;
}

// ---- literal_index

int literal_index::add(std::string_view literal) {
  // Numbers follow the order of add, and pattern_set uses them to index by_literal_.
  pending_.push_back(folded(literal));
  return int(pending_.size()) - 1;
}

// Gives each distinct byte of the literals a class, so a state's row holds one entry per class
// rather than 256; every other byte falls into class 0. It then builds the trie, adds failure
// links breadth first, and packs the rows and outputs into next_, out_begin_ and outputs_.
void literal_index::build() {
  literals_ = int(pending_.size());
  // deepest_ stays at least 1, so the warm-up of deepest_ - 1 in scan_side_by_side never wraps
  // below zero.
  deepest_ = 1;
  for (const std::string& l : pending_) deepest_ = std::max(deepest_, int32_t(l.size()));
  std::fill(std::begin(class_of_), std::end(class_of_), uint8_t(0));
  classes_ = 1;
  for (const std::string& l : pending_)
    for (char c : l) {
      const auto u = static_cast<unsigned char>(c);
      // Class numbers stop at 254 so that they fit the uint8_t table.
      if (class_of_[u] == 0 && classes_ < 255) {
        class_of_[u] = uint8_t(classes_);
        // The upper case letter folds to the same class.
        class_of_[static_cast<unsigned char>(std::toupper(u))] = uint8_t(classes_);
        ++classes_;
      }
    }
  // The trie.
  std::vector<int32_t> go{std::vector<int32_t>(size_t(classes_), -1)};
  std::vector<std::vector<int32_t>> out(1);
  for (int n = 0; n < literals_; ++n) {
    int32_t s = 0;
    for (char c : pending_[size_t(n)]) {
      const size_t k = size_t(s) * size_t(classes_) + class_of_[static_cast<unsigned char>(c)];
      if (go[k] < 0) {
        go[k] = int32_t(out.size());
        out.emplace_back();
        go.resize(go.size() + size_t(classes_), -1);
      }
      s = go[size_t(s) * size_t(classes_) + class_of_[static_cast<unsigned char>(c)]];
    }
    // A literal's number lands at the state where it ends; equal literals end at the same state
    // and are each reported.
    out[size_t(s)].push_back(n);
  }
  // Breadth first: failure links folded into a full transition table.
  const size_t states = out.size();
  std::vector<int32_t> fail(states, 0);
  std::deque<int32_t> queue;
  // Missing root edges loop back to the root; the root's children keep the zero failure link they
  // started with.
  for (int32_t c = 0; c < classes_; ++c) {
    int32_t& t = go[size_t(c)];
    if (t < 0) t = 0;
    else queue.push_back(t);
  }
  // Class 0 (a byte in no literal) always leads back to the root.
  while (!queue.empty()) {
    const int32_t s = queue.front();
    queue.pop_front();
    // The failure state is shallower and so was finished earlier; appending its outputs makes s
    // report every literal that is a suffix of its own path.
    const std::vector<int32_t>& inherited = out[size_t(fail[size_t(s)])];
    out[size_t(s)].insert(out[size_t(s)].end(), inherited.begin(), inherited.end());
    for (int32_t c = 0; c < classes_; ++c) {
      int32_t& t = go[size_t(s) * size_t(classes_) + size_t(c)];
      // The failure state's row is already full, so a missing edge takes its transition and a trie
      // child gets it as its failure link.
      const int32_t via_fail = go[size_t(fail[size_t(s)]) * size_t(classes_) + size_t(c)];
      if (t < 0) {
        t = via_fail;
      } else {
        fail[size_t(t)] = via_fail;
        queue.push_back(t);
      }
    }
  }
  next_ = std::move(go);
  // Example: with 5 classes, a transition to state 3 where a literal ends is stored as (3 * 5) <<
  // 1 | 1 = 31.
  for (int32_t& t : next_) t = (t * classes_) << 1 | (out[size_t(t)].empty() ? 0 : 1);
  // The extra entry lets the range of the last state end like every other.
  out_begin_.assign(states + 1, 0);
  outputs_.clear();
  for (size_t s = 0; s < states; ++s) {
    out_begin_[s] = int32_t(outputs_.size());
    outputs_.insert(outputs_.end(), out[s].begin(), out[s].end());
  }
  out_begin_[states] = int32_t(outputs_.size());
  pending_.clear();
  pending_.shrink_to_fit();
}

// ---- pattern_set

void pattern_set::clear() {
  patterns_.clear();
  index_ = literal_index();
  by_literal_.clear();
  always_.clear();
}

int pattern_set::add(std::string_view pattern, match_kind kind, bool ignore_case, std::string& error) {
  compiled_pattern p;
  if (!p.compile(pattern, kind, ignore_case, error)) return -1;
  const int n = int(patterns_.size());
  // A pattern with no sure literal is tried on every line.
  if (p.literal().empty()) {
    always_.push_back(n);
  } else {
    const int l = index_.add(p.literal());
    // Literal numbers grow by one per add, so this appends one list per literal.
    by_literal_.resize(size_t(l) + 1);
    by_literal_[size_t(l)].push_back(n);
  }
  patterns_.push_back(std::move(p));
  return n;
}

void pattern_set::build() {
  index_.build();
  // seen_ needs one mark per pattern before candidates can use it.
  seen_.assign(patterns_.size(), 0);
}

void pattern_set::candidates(std::string_view text, std::vector<int>& out) const {
  out.clear();
  out.insert(out.end(), always_.begin(), always_.end());
  // A literal that occurs several times, or two literals leading to one pattern, would add it
  // again; seen_ lets each pattern in once.
  index_.scan(text, [&](int literal) {
    for (const int n : by_literal_[size_t(literal)])
      if (!seen_[size_t(n)]) {
        seen_[size_t(n)] = 1;
        out.push_back(n);
      }
  });
  // Clears only the marks set for this line; always_ entries were never marked, so no pass over
  // all of seen_ is needed.
  for (const int n : out) seen_[size_t(n)] = 0;
  // Sorting gives the candidates in the order their patterns were added.
  std::sort(out.begin(), out.end());
}

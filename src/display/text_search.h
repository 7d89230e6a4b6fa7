// Finding text in a scrollback: a pattern (plain or a regular expression,
// with or without regard to case) matched against each whole line as it came
// in, a line feed to the next, however the store wrapped it, and the matches
// mapped back to the display lines and columns the view draws.
//
// A step walks the lines outward from where it starts and stops at the first
// match, so finding the next match costs the lines between the two, not the
// whole history. No toolkit, and no lock taken: the caller holds the store's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "display/text_store.h"

// One match: where its first byte is drawn and how many bytes it covers
// (it may go on over soft-wrapped display lines).
struct search_hit {
  int line = 0;
  int column = 0;
  int length = 0;
  bool operator==(const search_hit&) const = default;
};

// Part of a match on one display line, for highlighting: columns
// [column, column + length).
struct search_span {
  int line = 0;
  int column = 0;
  int length = 0;
  bool current = false;  // part of the match the view is held at
  bool operator==(const search_span&) const = default;
};

// Which way a step goes: towards older text (up the screen) or newer.
enum class search_direction { older, newer };

class text_search;

// The match a view is held at, kept by its line's number since the store was
// made: when the scrollback limit drops old lines it moves up with its line,
// and it is forgotten once its line has gone or no longer holds the match.
class search_place {
 public:
  void set(const text_store& store, std::optional<search_hit> hit);
  void clear() { hit_.reset(); }
  std::optional<search_hit> get(const text_store& store, const text_search& search) const;
  // Where it stood (moved up with dropped lines), matching or not; nothing
  // once its line has gone.
  std::optional<text_position> position(const text_store& store) const;

 private:
  std::optional<search_hit> hit_;
  int64_t dropped_ = 0;  // the store's dropped lines when it was set
};

class text_search {
 public:
  text_search();
  ~text_search();
  text_search(const text_search&) = delete;
  text_search& operator=(const text_search&) = delete;

  // Sets what to look for. False when the pattern is a regular expression
  // that does not compile: then nothing matches and error() says why.
  bool set_pattern(std::string_view pattern, bool match_case, bool regex);
  bool empty() const { return pattern_.empty(); }
  bool valid() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The first match past `from` going `direction`, wrapping around the
  // ends of the history once. `include_from`: a match starting exactly at
  // `from` counts (refining the pattern keeps the match it stands on).
  // Starting past the newest line and going older finds the newest match.
  std::optional<search_hit> find(const text_store& store, text_position from, search_direction direction,
                                 bool include_from) const;

  // The same step in slices: reads about `max_lines` display lines (plus
  // the rest of the logical line it is in) and, if the answer is not known
  // yet, says `more`; find_more() then goes on where it stopped. A long
  // walk through history that holds no match no longer blocks the caller.
  struct partial {
    std::optional<search_hit> hit;
    bool more = false;
  };
  partial find_some(const text_store& store, text_position from, search_direction direction, bool include_from,
                    int64_t max_lines) const;
  // Goes on with the step find_some() left unfinished (started over when
  // the store was cleared or dropped lines meanwhile).
  partial find_more(const text_store& store, int64_t max_lines) const;
  // A slice an interactive caller can afford: a few milliseconds, even for
  // a regular expression.
  static constexpr int64_t slice_lines = 8000;

  // Every match on display lines first..last (inclusive), cut into their
  // parts per display line; `current` marks the parts of that match.
  void spans(const text_store& store, int first, int last, const std::optional<search_hit>& current,
             std::vector<search_span>& out) const;

  // Whether `hit` is still a match where it says (after the store changed
  // under it: lines dropped, re-wrapped or cleared).
  bool matches_at(const text_store& store, const search_hit& hit) const;

  // Display lines read since the search was made (what a step costs).
  int64_t lines_read() const { return lines_read_; }

 private:
  // One logical line: display lines first..last joined.
  struct joined_line {
    int first = 0;
    int last = 0;
    std::string text;         // as stored, or folded to lower case (a plain pattern without case)
    std::vector<int> starts;  // byte offset of each display line in `text`
  };
  // Display line n, decoded once however often a step asks for it; the
  // line fetched before it stays valid too.
  const text_line& fetch(const text_store& store, int n) const;
  void forget_lines() const;  // the store may have changed since
  void put(std::string_view bytes, std::string& to) const;
  void put_line(const text_line& l, joined_line& out) const;
  // The logical line that starts at display line `start`.
  void read_forward(const text_store& store, int start, joined_line& out) const;
  // The logical line that holds display line n.
  void read_back(const text_store& store, int n, joined_line& out) const;
  // Calls f(start, length) for every match in a logical line, in order,
  // until f returns false.
  template <typename F>
  void each_match(const joined_line& line, F&& f) const;
  search_hit to_hit(const joined_line& line, int start, int length) const;
  int offset_of(const joined_line& line, text_position p) const;

  std::string pattern_;
  std::string folded_pattern_;
  bool match_case_ = false;
  bool regex_ = false;
  std::unique_ptr<std::regex> compiled_;
  std::string error_;
  // What a search that found nothing anywhere learnt: no logical line that
  // starts before display line `end` (counted since the store was made)
  // holds a match of the pattern, or of any pattern that contains it. The
  // next steps read only the lines after it, so typing on after a miss,
  // or stepping again, costs the new lines only.
  struct known_miss {
    const text_store* store = nullptr;
    uint64_t generation = 0;
    int64_t end = 0;
    std::string pattern;  // as searched (folded when without case)
    bool match_case = false;
    bool regex = false;
  };
  mutable std::optional<known_miss> miss_;
  bool miss_applies(const text_store& store) const;
  void note_miss(const text_store& store) const;
  std::optional<search_hit> find_after_miss(const text_store& store, text_position from, search_direction direction,
                                            bool include_from) const;

  // Where an unfinished step stands: the logical line it started in and
  // the last one it read.
  struct walk {
    const text_store* store = nullptr;
    uint64_t generation = 0;
    int64_t dropped = 0;
    text_position from;
    bool include_from = false;
    bool older = true;
    int origin = 0;
    int cur = 0;
    int first = 0;  // of the logical line read last
    int last = 0;
  };
  mutable std::optional<walk> walk_;
  partial go_on(const text_store& store, int64_t max_lines) const;

  mutable text_line buffers_[2];
  mutable int cached_[2] = {-1, -1};  // the display lines in buffers_, within one call
  mutable int recent_ = 0;
  mutable std::vector<std::string> back_;
  mutable int64_t lines_read_ = 0;
};

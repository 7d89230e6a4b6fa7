#include "display/text_search.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<char, 256> make_fold() {
  std::array<char, 256> t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = char(i >= 'A' && i <= 'Z' ? i + 32 : i);
  return t;
}
constexpr std::array<char, 256> fold = make_fold();

// Lower-cases the ASCII capitals of eight bytes at once: a whole history
// is folded on a search that finds nothing, so this is on the hot path.
constexpr uint64_t ones = 0x0101010101010101u;
constexpr uint64_t highs = 0x8080808080808080u;
constexpr uint64_t fold8(uint64_t x) {
  const uint64_t low7 = x & ~highs;
  const uint64_t at_least_a = low7 + ones * (0x80 - 'A');
  const uint64_t past_z = low7 + ones * (0x80 - 'Z' - 1);
  const uint64_t capitals = at_least_a & ~past_z & ~x & highs;
  return x | (capitals >> 2);
}
static_assert(fold8(0x405A415B61407A60u) == 0x407A615B61407A60u);

void fold_into(std::string_view from, std::string& to) {
  const size_t at = to.size();
  to.resize(at + from.size());
  char* out = to.data() + at;
  const char* in = from.data();
  size_t i = 0;
  for (; i + 8 <= from.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, in + i, 8);
    x = fold8(x);
    std::memcpy(out + i, &x, 8);
  }
  for (; i < from.size(); ++i) out[i] = fold[static_cast<unsigned char>(in[i])];
}

}  // namespace

text_search::text_search() = default;
text_search::~text_search() = default;

bool text_search::set_pattern(std::string_view pattern, bool match_case, bool regex) {
  pattern_.assign(pattern);
  folded_pattern_.clear();
  fold_into(pattern, folded_pattern_);
  match_case_ = match_case;
  regex_ = regex;
  compiled_.reset();
  error_.clear();
  if (regex_ && !pattern_.empty()) {
    auto flags = std::regex::ECMAScript | std::regex::optimize;
    if (!match_case_) flags |= std::regex::icase;
    try {
      compiled_ = std::make_unique<std::regex>(pattern_, flags);
    } catch (const std::exception& e) {
      // What the player typed is not an expression (yet): it matches
      // nothing until it is one.
      error_ = e.what();
      if (error_.empty()) error_ = "bad pattern";
    }
  }
  return error_.empty();
}

// ---------------------------------------------------------------- lines

const text_line& text_search::fetch(const text_store& store, int n) const {
  for (int i : {recent_, 1 - recent_})
    if (cached_[i] == n) {
      recent_ = i;
      return buffers_[i];
    }
  // The other slot: the line returned last stays valid beside this one.
  recent_ = 1 - recent_;
  ++lines_read_;
  store.read_line(n, buffers_[recent_]);
  cached_[recent_] = n;
  return buffers_[recent_];
}

void text_search::forget_lines() const { cached_[0] = cached_[1] = -1; }

// Appends bytes as the search sees them: folded to lower case for a plain
// pattern without case, as stored otherwise.
void text_search::put(std::string_view bytes, std::string& to) const {
  if (regex_ || match_case_) to.append(bytes);
  else fold_into(bytes, to);
}

void text_search::put_line(const text_line& l, joined_line& out) const {
  out.starts.push_back(int(out.text.size()));
  for (const text_chunk& c : l.chunks) put(c.view(), out.text);
}

void text_search::read_forward(const text_store& store, int start, joined_line& out) const {
  out.text.clear();
  out.starts.clear();
  out.first = start;
  for (int k = start;; ++k) {
    const text_line& l = fetch(store, k);
    put_line(l, out);
    out.last = k;
    if (l.hard_break || k >= store.last_line()) break;
  }
}

// Walks back from n to the line's start, so that going on towards older
// text finds the line before it already read.
void text_search::read_back(const text_store& store, int n, joined_line& out) const {
  out.text.clear();
  out.starts.clear();
  const text_line& newest = fetch(store, n);
  bool ends = newest.hard_break || n >= store.last_line();  // n ends the logical line
  int k = n;
  if (n == 0 || fetch(store, n - 1).hard_break) {
    // Mostly a line is one display line: no walk.
    put_line(newest, out);
  } else {
    size_t used = 0;
    for (;;) {
      const text_line& l = fetch(store, k);
      if (used == back_.size()) back_.emplace_back();
      std::string& piece = back_[used++];
      piece.clear();
      for (const text_chunk& c : l.chunks) piece.append(c.text, size_t(c.length));
      if (k == 0 || fetch(store, k - 1).hard_break) break;
      --k;
    }
    for (size_t i = used; i-- > 0;) {
      out.starts.push_back(int(out.text.size()));
      put(back_[i], out.text);
    }
  }
  out.first = k;
  out.last = n;
  // The rest of a line that n does not end.
  for (int m = n + 1; !ends; ++m) {
    const text_line& l = fetch(store, m);
    put_line(l, out);
    out.last = m;
    ends = l.hard_break || m >= store.last_line();
  }
}

template <typename F>
void text_search::each_match(const joined_line& line, F&& f) const {
  if (pattern_.empty() || !error_.empty()) return;
  if (!regex_) {
    const std::string_view text = line.text;
    const std::string_view needle = match_case_ ? std::string_view(pattern_) : std::string_view(folded_pattern_);
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
      if (!f(int(at), int(needle.size()))) return;
    return;
  }
  try {
    const char* const begin = line.text.data();
    const char* const end = begin + line.text.size();
    for (std::cregex_iterator it(begin, end, *compiled_), stop; it != stop; ++it) {
      // An empty match marks a place, not text: there is nothing to show.
      if (it->length(0) == 0) continue;
      if (!f(int(it->position(0)), int(it->length(0)))) return;
    }
  } catch (const std::exception&) {
    // Too complex for this line (the library's own limits): no match here.
  }
}

search_hit text_search::to_hit(const joined_line& line, int start, int length) const {
  const auto i = size_t(std::upper_bound(line.starts.begin(), line.starts.end(), start) - line.starts.begin()) - 1;
  return {line.first + int(i), start - line.starts[i], length};
}

int text_search::offset_of(const joined_line& line, text_position p) const {
  const auto i = size_t(std::clamp(p.line - line.first, 0, int(line.starts.size()) - 1));
  const int begin = line.starts[i];
  const int end = i + 1 < line.starts.size() ? line.starts[i + 1] : int(line.text.size());
  return begin + std::clamp(p.column, -1, end - begin);
}

// ---------------------------------------------------------------- steps

std::optional<search_hit> text_search::find(const text_store& store, text_position from, search_direction direction,
                                            bool include_from) const {
  return find_some(store, from, direction, include_from, INT64_MAX).hit;
}

text_search::partial text_search::find_some(const text_store& store, text_position from, search_direction direction,
                                            bool include_from, int64_t max_lines) const {
  walk_.reset();
  if (pattern_.empty() || !error_.empty()) return {};
  const int last = store.last_line();
  if (from.line > last) from = {last, INT_MAX};
  if (from.line < 0) from = {0, -1};
  const bool older = direction == search_direction::older;

  forget_lines();
  if (miss_applies(store)) return {find_after_miss(store, from, direction, include_from), false};
  joined_line line;
  read_back(store, from.line, line);
  const int cur = offset_of(line, from);
  walk_ = walk{&store, store.generation(), store.dropped_lines(), from, include_from, older, line.first, cur,
               line.first, line.last};

  // The rest of the line the step starts in, on the side it goes.
  std::optional<search_hit> hit;
  if (older) {
    each_match(line, [&](int start, int length) {
      if (!(include_from ? start <= cur : start < cur)) return false;
      hit = to_hit(line, start, length);
      return true;
    });
  } else {
    each_match(line, [&](int start, int length) {
      if (!(include_from ? start >= cur : start > cur)) return true;
      hit = to_hit(line, start, length);
      return false;
    });
  }
  if (hit) {
    walk_.reset();
    return {hit, false};
  }
  return go_on(store, max_lines);
}

text_search::partial text_search::find_more(const text_store& store, int64_t max_lines) const {
  if (!walk_) return {};
  if (walk_->store != &store || walk_->generation != store.generation() ||
      walk_->dropped != store.dropped_lines()) {
    // The lines moved under the step: it starts again where it stood.
    text_position from = walk_->from;
    from.line -= int(store.dropped_lines() - walk_->dropped);
    if (walk_->generation != store.generation() || from.line < 0) from = {INT_MAX, INT_MAX};
    return find_some(store, from, walk_->older ? search_direction::older : search_direction::newer,
                     walk_->include_from, max_lines);
  }
  forget_lines();
  return go_on(store, max_lines);
}

text_search::partial text_search::go_on(const text_store& store, int64_t max_lines) const {
  walk& w = *walk_;
  const int last = store.last_line();
  const bool older = w.older;
  const int origin = w.origin, cur = w.cur;
  const bool include_from = w.include_from;
  const int64_t read_before = lines_read_;
  joined_line line;
  line.first = w.first;
  line.last = w.last;

  // The last match in the line whose start passes `keep`, or the first.
  auto last_where = [&](auto keep) -> std::optional<search_hit> {
    std::optional<search_hit> best;
    each_match(line, [&](int start, int length) {
      if (!keep(start)) return false;
      best = to_hit(line, start, length);
      return true;
    });
    return best;
  };
  auto first_where = [&](auto keep) -> std::optional<search_hit> {
    std::optional<search_hit> found;
    each_match(line, [&](int start, int length) {
      if (!keep(start)) return true;
      found = to_hit(line, start, length);
      return false;
    });
    return found;
  };

  // Line by line outward, round the end of the history and back.
  for (;;) {
    if (lines_read_ - read_before >= max_lines) {
      w.first = line.first;
      w.last = line.last;
      return {std::nullopt, true};
    }
    if (older) read_back(store, line.first > 0 ? line.first - 1 : last, line);
    else read_forward(store, line.last < last ? line.last + 1 : 0, line);
    if (line.first == origin) {
      walk_.reset();
      // Round to where it started: the side of the start the first look
      // did not see, the match it started on included.
      std::optional<search_hit> hit = older ? last_where([&](int s) { return include_from ? s > cur : s >= cur; })
                                            : first_where([&](int s) { return include_from ? s < cur : s <= cur; });
      // The two looks at this line cover all of it: nothing here means
      // nothing anywhere.
      if (!hit) note_miss(store);
      return {hit, false};
    }
    std::optional<search_hit> hit = older ? last_where([](int) { return true; }) : first_where([](int) { return true; });
    if (hit) {
      walk_.reset();
      return {hit, false};
    }
  }
}

void text_search::spans(const text_store& store, int first, int last, const std::optional<search_hit>& current,
                        std::vector<search_span>& out) const {
  out.clear();
  if (pattern_.empty() || !error_.empty()) return;
  first = std::max(first, 0);
  last = std::min(last, store.last_line());
  if (first > last) return;
  forget_lines();
  joined_line line;
  read_back(store, first, line);
  for (;;) {
    const int text_end = int(line.text.size());
    each_match(line, [&](int start, int length) {
      const search_hit hit = to_hit(line, start, length);
      const bool is_current = current && *current == hit;
      for (size_t i = 0; i < line.starts.size(); ++i) {
        const int n = line.first + int(i);
        const int begin = line.starts[i];
        const int end = i + 1 < line.starts.size() ? line.starts[i + 1] : text_end;
        const int from = std::max(begin, start), to = std::min(end, start + length);
        if (from >= to || n < first || n > last) continue;
        out.push_back({n, from - begin, to - from, is_current});
      }
      return true;
    });
    if (line.last >= last) return;
    read_forward(store, line.last + 1, line);
  }
}

bool text_search::matches_at(const text_store& store, const search_hit& hit) const {
  if (pattern_.empty() || !error_.empty() || hit.line < 0 || hit.line > store.last_line()) return false;
  forget_lines();
  joined_line line;
  read_back(store, hit.line, line);
  bool found = false;
  each_match(line, [&](int start, int length) {
    const search_hit h = to_hit(line, start, length);
    if (h == hit) found = true;
    return !found && (h.line < hit.line || (h.line == hit.line && h.column <= hit.column));
  });
  return found;
}

void search_place::set(const text_store& store, std::optional<search_hit> hit) {
  hit_ = hit;
  dropped_ = store.dropped_lines();
}

std::optional<text_position> search_place::position(const text_store& store) const {
  if (!hit_) return std::nullopt;
  const int line = hit_->line - int(store.dropped_lines() - dropped_);
  if (line < 0) return std::nullopt;
  return text_position{line, hit_->column};
}

std::optional<search_hit> search_place::get(const text_store& store, const text_search& search) const {
  const std::optional<text_position> at = position(store);
  if (!at) return std::nullopt;
  const search_hit h{at->line, at->column, hit_->length};
  if (!search.matches_at(store, h)) return std::nullopt;
  return h;
}

// ---------------------------------------------------------------- misses

bool text_search::miss_applies(const text_store& store) const {
  if (!miss_ || miss_->store != &store || miss_->generation != store.generation() || miss_->regex != regex_ ||
      miss_->match_case != match_case_)
    return false;
  // A regular expression only as it was; plain text that contains what was
  // found nowhere is found nowhere either.
  const std::string& now = regex_ || match_case_ ? pattern_ : folded_pattern_;
  return regex_ ? now == miss_->pattern : now.find(miss_->pattern) != std::string::npos;
}

void text_search::note_miss(const text_store& store) const {
  // The newest logical line may still grow: it is not counted.
  joined_line newest;
  read_back(store, store.last_line(), newest);
  miss_ = known_miss{&store, store.generation(), store.dropped_lines() + newest.first,
                     regex_ || match_case_ ? pattern_ : folded_pattern_, match_case_, regex_};
}

std::optional<search_hit> text_search::find_after_miss(const text_store& store, text_position from,
                                                       search_direction direction, bool include_from) const {
  const int last = store.last_line();
  const int start = int(std::clamp<int64_t>(miss_->end - store.dropped_lines(), 0, last));
  // Every match in the lines after the miss, oldest first; the step picks
  // among them as the full walk would.
  std::vector<search_hit> hits;
  joined_line line;
  for (int n = start; n <= last; n = line.last + 1) {
    read_forward(store, n, line);
    each_match(line, [&](int s, int length) {
      hits.push_back(to_hit(line, s, length));
      return true;
    });
  }
  // Nothing in the newer lines either. What is known stays as it was: it
  // holds for the pattern that missed first, which any longer one contains.
  if (hits.empty()) return std::nullopt;
  auto before = [&](const search_hit& h) {
    return h.line < from.line || (h.line == from.line && (include_from ? h.column <= from.column : h.column < from.column));
  };
  auto after = [&](const search_hit& h) {
    return h.line > from.line || (h.line == from.line && (include_from ? h.column >= from.column : h.column > from.column));
  };
  if (direction == search_direction::older) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
      if (before(*it)) return *it;
    return hits.back();
  }
  for (const search_hit& h : hits)
    if (after(h)) return h;
  return hits.front();
}

/*
 * Keeps a line's text and colour runs in step: the runs tile the text without gaps, and neighbours
 * differ in style. append extends the last run when the style matches, else starts one. replace
 * and recolour rebuild the runs in three parts (the runs before the edit, the edited stretch, the
 * runs after it, shifted by the length change), then merge_runs drops empty runs and joins equal
 * neighbours. Both edits are clamped to content(), so the final line feed and its run stay.
 */
#include "text/styled_line.h"

#include <algorithm>

std::string_view styled_line::content() const {
  std::string_view t = text_;
  // Only a whole line has the line feed to drop.
  if (whole()) t.remove_suffix(1);
  return t;
}

void styled_line::clear() {
  text_.clear();
  runs_.clear();
  shown_ = 0;
  held_ = false;
}

void styled_line::append(std::string_view text, text_style style) {
  // Nothing appended adds no run, so no empty run appears.
  if (text.empty()) return;
  const size_t at = text_.size();
  text_.append(text);
  // Appending "ab" then "c" in red gives one run [0, 3).
  if (!runs_.empty() && runs_.back().style == style && runs_.back().end == at)
    runs_.back().end = text_.size();
  else
    runs_.push_back({at, text_.size(), style});
}

void styled_line::append(char c, text_style style) { append(std::string_view(&c, 1), style); }

text_style styled_line::style_at(size_t offset) const {
  if (runs_.empty()) return reset_style;
  // The first run ending past the offset; past the text, the last run's style; with no text,
  // reset_style.
  for (const styled_run& r : runs_)
    if (offset < r.end) return r.style;
  return runs_.back().style;
}

void styled_line::replace(size_t from, size_t to, std::string_view with) {
  // Clamped to the content, so the final line feed is never replaced.
  const size_t limit = content().size();
  from = std::min(from, limit);
  to = std::clamp(to, from, limit);
  std::string inserted;
  inserted.reserve(with.size());
  // Line feeds are dropped so whole() still means only the last byte.
  for (char c : with)
    if (c != '\n') inserted += c;
  // At the end of the content the last byte before supplies the style; on an empty line, offset 0
  // does.
  const text_style style = style_at(from < limit ? from : (from > 0 ? from - 1 : 0));
  // Signed, since the edit may shorten the line.
  const long delta = long(inserted.size()) - long(to - from);
  text_.replace(from, to - from, inserted);
  // Runs before `from` stay, runs after `to` move; the replaced stretch
  // becomes a run of its own in the style it started with.
  std::vector<styled_run> runs;
  runs.reserve(runs_.size() + 2);
  for (const styled_run& r : runs_) {
    if (r.begin < from) runs.push_back({r.begin, std::min(r.end, from), r.style});
  }
  if (!inserted.empty()) runs.push_back({from, from + inserted.size(), style});
  for (const styled_run& r : runs_) {
    // For "hello\n" in one white run, replace(1, 3, "XYZ") has delta 1: [0,1), the new [1,4) and
    // the tail [3,6) shifted to [4,7), merged into [0,7).
    if (r.end > to || (r.end == to && r.begin == to)) {
      const size_t b = std::max(r.begin, to);
      if (r.end > b) runs.push_back({size_t(long(b) + delta), size_t(long(r.end) + delta), r.style});
    }
  }
  runs_ = std::move(runs);
  merge_runs();
}

void styled_line::recolour(size_t from, size_t to, text_style style) {
  const size_t limit = content().size();
  from = std::min(from, limit);
  to = std::clamp(to, from, limit);
  // An empty range changes nothing.
  if (from == to) return;
  std::vector<styled_run> runs;
  runs.reserve(runs_.size() + 2);
  for (const styled_run& r : runs_) {
    if (r.begin < from) runs.push_back({r.begin, std::min(r.end, from), r.style});
  }
  runs.push_back({from, to, style});
  for (const styled_run& r : runs_) {
    const size_t b = std::max(r.begin, to);
    // Runs after the range keep their offsets, since the text length does not change.
    if (r.end > b) runs.push_back({b, r.end, r.style});
  }
  runs_ = std::move(runs);
  merge_runs();
}

void styled_line::merge_runs() {
  size_t out = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    // Clipping leaves empty runs, which are dropped here.
    if (runs_[i].begin == runs_[i].end) continue;
    // out never passes i, so each run is read before its slot is written.
    if (out > 0 && runs_[out - 1].style == runs_[i].style && runs_[out - 1].end == runs_[i].begin)
      runs_[out - 1].end = runs_[i].end;
    else
      runs_[out++] = runs_[i];
  }
  runs_.resize(out);
}

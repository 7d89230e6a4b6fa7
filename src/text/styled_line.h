// A line of server text with its colour runs, as the text pipeline hands it
// to its observers and to the display that draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/colour_codes.h"

struct styled_run {
  size_t begin;  // byte offsets into the line's text
  size_t end;
  text_style style;
};

class styled_line {
 public:
  // The text, line feed included when the line is whole: UTF-8, only
  // printable characters, tabs and the final line feed (the parse has
  // already decoded, replaced or dropped everything else). Offsets are in
  // bytes; an edit should keep to character boundaries.
  std::string_view text() const { return text_; }
  // The text without its line feed.
  std::string_view content() const;
  // Each byte of the text lies in exactly one run; neighbouring runs differ
  // in style.
  const std::vector<styled_run>& runs() const { return runs_; }
  // Ends in a line feed. A line without one is a piece of a line longer
  // than the pipeline holds; the rest follows as the next line.
  bool whole() const { return !text_.empty() && text_.back() == '\n'; }
  // Bytes at its start already drawn: a prompt the display showed at once,
  // before the rest of its line arrived. They cannot be taken back, so a
  // hold or a change reaches only what follows them.
  size_t shown() const { return shown_; }
  // Which display the line goes to (its name: the main window, a popup, a
  // channel).
  std::string_view destination() const { return destination_; }

  // ---- what an observer may do
  // Gag: the display never gets the line.
  void hold() { held_ = true; }
  bool held() const { return held_; }
  // Replaces [from, to) of the content by `with`, in the style of the byte
  // at `from` (of the last byte before it at the end). Offsets past the
  // content are clamped; a line feed in `with` is dropped.
  void replace(size_t from, size_t to, std::string_view with);
  // Gives [from, to) of the content the style.
  void recolour(size_t from, size_t to, text_style style);
  text_style style_at(size_t offset) const;

  // ---- building (the pipeline)
  void clear();
  void append(std::string_view text, text_style style);
  void append(char c, text_style style);
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  void set_shown(size_t n) { shown_ = n; }
  void set_destination(std::string_view name) { destination_ = name; }
  void release() { held_ = false; }

 private:
  void merge_runs();

  std::string text_;
  std::vector<styled_run> runs_;
  size_t shown_ = 0;
  bool held_ = false;
  std::string_view destination_;
};

// Questions the view asks about the stored lines: which character is under
// the mouse, and what the selection copies.
#include <algorithm>

#include "display/text_store.h"
#include "text/charset.h"

namespace {

int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Columns are byte offsets into the line's text, each at the start of a
// character; the end column is inclusive of its whole character and of the
// combining marks that follow it.
void append_columns(std::string& out, const text_line& l, int from, int to) {
  std::string text;
  for (const text_chunk& c : l.chunks) text.append(c.text, size_t(c.length));
  const int size = int(text.size());
  from = std::max(from, 0);
  if (from >= size || to < from) return;
  int end = std::min(to, size - 1);
  end += utf8_length(text.data() + end, size_t(size - end));
  while (end < size) {
    uint32_t cp;
    const int n = decode_utf8(text.data() + end, size_t(size - end), cp);
    if (code_point_columns(cp) != 0) break;
    end += n;
  }
  out.append(text, size_t(from), size_t(end - from));
}

}  // namespace

text_position hit_test(const text_store& store, int x, int y) {
  const int height = store.line_height();
  if (x < 0) {  // left of the panel: the end of the line above
    x = store.panel_width();
    y -= height;
  }
  int line;
  if (height <= 0)
    line = std::max(store.view_line, 0);
  else if (store.top_anchored)
    line = std::max(store.view_line, 0) + floor_div(y, height);
  else
    line = store.view_line + floor_div(y - (store.panel_height() - height), height);
  line = std::min(std::max(line, store.first_shown_line()), store.last_line());

  text_line l;
  if (!store.read_line(line, l)) return {store.last_line(), 0};
  const int target = std::max(x, 0);
  int sum = 0, column = 0;
  for (const text_chunk& c : l.chunks)
    for (int i = 0; i < c.length;) {
      const int n = utf8_length(c.text + i, size_t(c.length - i));
      sum += store.text_width(c.text + i, n);
      if (sum >= target) return {line, column};
      i += n;
      column += n;
    }
  return {line, column};
}

std::string selected_text(const text_store& store) {
  const text_selection& s = store.selection;
  std::string out;
  if (!s.active) return out;
  text_line l;
  if (s.start_line == s.end_line) {
    if (store.read_line(s.start_line, l)) append_columns(out, l, s.start_column, s.end_column);
    return out;
  }
  for (int n = s.start_line; n <= s.end_line; ++n) {
    const bool exists = store.read_line(n, l);
    const int from = n == s.start_line ? s.start_column : 0;
    const int to = n == s.end_line ? s.end_column : 1 << 30;
    append_columns(out, l, from, to);
    // Soft breaks only mark where the panel ran out of width: the copy joins
    // those lines back together.
    if (n < s.end_line && exists && l.hard_break) out += "\r\n";
  }
  return out;
}

/*
 * Fills a text store with a hundred thousand lines of random words, each word in its own random
 * foreground and background, then appends a count of the characters written. A report of record
 * sizes and render-list figures is built, printed to `out` unless it is null, and returned.
 */
#include "display/debug_fill.h"

#include <cstdio>

#include "common/random.h"
#include "display/text_store.h"

namespace {

constexpr int fill_lines = 100000;

rgb random_colour(random_generator& random) {
  const int r = random.next_below(255);
  const int g = random.next_below(255);
  const int b = random.next_below(255);
  return {r, g, b};
}

}  // namespace

std::string debug_fill(text_store& store, random_generator& random, const render_list_figures& render_list,
                       std::FILE* out) {
  int characters = 0;
  char word[16];
  for (int line = 0; line < fill_lines; ++line) {
    const int words = random.next_below(50);
    for (int w = 0; w < words; ++w) {
      const rgb foreground = random_colour(random);
      const rgb background = random_colour(random);
      store.set_colours(foreground, background);
      // L letters counting down to 'b': "dcb " for L = 3.
      const int letters = random.next_below(10) + 1;
      // A word fits the 16-byte buffer as long as next_below(10) stays below 10, giving at most 11
      // bytes with the blank.
      for (int i = 0; i < letters; ++i) word[i] = char('a' + letters - i);
      word[letters] = ' ';
      store.append_text({word, size_t(letters + 1)});
      characters += letters + 1;
    }
    store.append_text("\n");
  }

  char buffer[96];
  // The count covers letters and trailing blanks but not line feeds; kilobytes are thousands, so
  // 2500 characters report 2.
  std::snprintf(buffer, sizeof buffer, "%d characters written (%d kb).\n", characters, characters / 1000);
  store.append_text(buffer);

  std::string report;
  auto add = [&](const char* format, size_t value) {
    std::snprintf(buffer, sizeof buffer, format, int(value));
    report += buffer;
  };
  add("size of kest_textctrl_chunk %5d\n", sizeof(text_chunk));
  add("size of kest_textctrl_line  %5d\n", sizeof(text_line));
  // The core keeps its strings as std::string.
  add("size of wxString            %5d\n", sizeof(std::string));
  add("size of kest_render_list    %5d\n", render_list.run_size);
  add("entries in render list   %8d\n", render_list.runs);
  if (out) std::fputs(report.c_str(), out);
  return report;
}

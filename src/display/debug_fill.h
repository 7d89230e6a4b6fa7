// The store stress command: fills a text store with a hundred thousand lines
// of random coloured words and reports the record sizes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class text_store;
class random_generator;

// Figures of the display's render list, which the report includes but the
// fill does not touch.
struct render_list_figures {
  size_t run_size = 0;  // bytes of one run record
  size_t runs = 0;      // runs in the list
};

// Appends the lines and the "... characters written" line to `store`, then
// writes the five report lines to `out` (standard output in the client; null
// writes nothing) and returns them.
std::string debug_fill(text_store& store, random_generator& random, const render_list_figures& render_list,
                       std::FILE* out = stdout);

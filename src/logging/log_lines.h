// The bytes of a session log: what a new file starts with and each line as
// plain text or HTML.
#pragma once

#include <ctime>
#include <string>

#include "display/display_core.h"
#include "logging/log_names.h"
#include "text/styled_line.h"

struct log_style {
  log_format format = log_format::text;
  bool timestamps = false;
  // The colours the main window shows; an HTML log keeps them.
  palette_id palette = palette_id::standard;
};

// What a new file starts with: the HTML page's head (its end is never
// written, since later sessions append to the page), nothing for plain text.
std::string log_file_head(log_format format);

// Appends the line's text from byte `from` on as one line of the log,
// "[HH:MM:SS] " in front when `stamp` is given. A line that does not end in
// a line feed (a piece of an overlong line) gets one.
void append_log_line(std::string& out, const styled_line& line, size_t from, const log_style& style,
                     const std::tm* stamp);

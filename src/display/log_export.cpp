// The two log writers over a display's render list: an HTML page that keeps
// the colours, and the plain text.
#include <cstdio>
#include <ctime>
#include <string>

#include "display/display_core.h"

namespace {

// The title's time in the classic ctime layout, "Wed Jun 30 21:49:08 1993\n",
// with English names whatever the locale.
std::string ctime_line(std::time_t when) {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
#ifdef _WIN32
  localtime_s(&t, &when);
#else
  localtime_r(&when, &t);
#endif
  char line[64];
  std::snprintf(line, sizeof line, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[t.tm_wday % 7], months[t.tm_mon % 12],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  return line;
}

// The colours of a run that its class does not name (256 and 24-bit colours,
// backgrounds), from the default palette like the classes; empty when the
// class says it all.
std::string style_attribute(const render_run& run) {
  const bool own_foreground = run.style.foreground != colour_ref::none || (run.style.flags & attr::inverse);
  if (!own_foreground && !run.painted) return {};
  const style_colours c = resolve_style(run.style, palette(palette_id::standard));
  char out[64];
  if (run.painted)
    std::snprintf(out, sizeof out, " style=\"color:#%06x;background-color:#%06x\"", unsigned(c.foreground.value),
                  unsigned(c.background.value));
  else
    std::snprintf(out, sizeof out, " style=\"color:#%06x\"", unsigned(c.foreground.value));
  return out;
}

// Collects output and hands it to the file in large writes.
class file_writer {
 public:
  explicit file_writer(std::FILE* file) : file_(file) { buffer.reserve(flush_at + 4096); }
  ~file_writer() { flush(); }
  void maybe_flush() {
    if (buffer.size() >= flush_at) flush();
  }
  void flush() {
    if (!buffer.empty()) std::fwrite(buffer.data(), 1, buffer.size(), file_);
    buffer.clear();
  }
  std::string buffer;

 private:
  static constexpr size_t flush_at = 64 * 1024;
  std::FILE* file_;
};

}  // namespace

void display_core::write_html_log(std::FILE* file) { write_html_log(file, std::time(nullptr)); }

void display_core::write_html_log(std::FILE* file, std::time_t when) {
  commit_run();
  file_writer out(file);
  std::string& b = out.buffer;
  b += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
  b += "<html>\n<head>\n<title>Varnholm Logfile - ";
  b += ctime_line(when);
  b += "</title>\n";
  b += "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n";
  b += "<style type=\"text/css\">\n";
  b += "body     {background-color:#000000}\n";
  // Always the default palette: the page should look the same whichever
  // palette the player reads with.
  const auto& colours = palette(palette_id::standard);
  static constexpr int codes[7] = {code_white, 0x31, 0x33, 0x32, 0x36, 0x34, 0x35};
  static constexpr int intensities[3] = {attr::dim, attr::normal, attr::bright};
  int entry = 0;
  for (const int code : codes) {
    for (const int flags : intensities) {
      char rule[64];
      const std::string name = class_name(code, flags);
      std::snprintf(rule, sizeof rule, ".%-8s{color:%06x}\n", name.c_str(), unsigned(colours[entry++].value));
      b += rule;
    }
  }
  b += "</style>\n</head>\n<body><pre><tt>\n";

  for_each_run([&](const render_run& run) {
    b += "<span class=\"";
    b += class_name(run.code, run.flags);
    b += '"';
    b += style_attribute(run);
    b += '>';
    for (const char ch : run.text) {
      switch (ch) {
        case '<': b += "&lt;"; break;
        case '>': b += "&gt;"; break;
        case '&': b += "&amp;"; break;
        default: b += ch;  // UTF-8 already, as the page says
      }
    }
    b += "</span>";
    out.maybe_flush();
  });
  b += "\n</tt></pre></body>\n</html>\n";
}

void display_core::write_text_log(std::FILE* file) {
  commit_run();
  for_each_run([file](const render_run& run) { std::fwrite(run.text.data(), 1, run.text.size(), file); });
}

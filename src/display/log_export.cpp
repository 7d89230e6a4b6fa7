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

// Client messages may hold bytes above 0x7F (server text never does: the
// parser shows those as "."). The page says UTF-8, so they are converted
// from the Windows-1252 set the client's text comes in; the five byte values
// that set leaves undefined become U+FFFD.
void append_utf8(std::string& out, unsigned char c) {
  static constexpr uint16_t cp1252[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
  };
  const unsigned code = c < 0xA0 ? cp1252[c - 0x80] : c;
  if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
  } else {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
  }
  out += char(0x80 | (code & 0x3F));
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
    b += "\">";
    for (const char ch : run.text) {
      switch (ch) {
        case '<': b += "&lt;"; break;
        case '>': b += "&gt;"; break;
        case '&': b += "&amp;"; break;
        default:
          if (static_cast<unsigned char>(ch) >= 0x80) append_utf8(b, static_cast<unsigned char>(ch));
          else b += ch;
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

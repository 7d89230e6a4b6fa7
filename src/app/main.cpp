#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/kest_app.h"

#ifndef VARNHOLM_VERSION
#define VARNHOLM_VERSION "unknown"
#endif

namespace {
// The program draws with cairo alone. GTK's start-up probe for OpenGL would
// load a GL library (about 50 MB resident with a software renderer) that is
// never used, so it is switched off unless the user chose otherwise.
const bool gl_probe_off = setenv("GDK_GL", "disable", 0) == 0;
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(kest_app);

int main(int argc, char** argv) {
  // The arguments are ours to read before the toolkit starts: help and the
  // version need no display, and a wrong argument opens no window.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const command_line line = parse_command_line(args);
  const char* program = "varnholm";
  switch (line.what) {
    case command_line::action::help: std::fputs(usage_text(program).c_str(), stdout); return 0;
    case command_line::action::version: std::printf("Varnholm %s\n", VARNHOLM_VERSION); return 0;
    case command_line::action::error:
      std::fprintf(stderr, "%s: %s\n", program, line.error.c_str());
      if (line.show_usage) std::fputs(usage_text(program).c_str(), stderr);
      return 2;
    case command_line::action::run: break;
  }
  wxApp::SetInstance(new kest_app(line.server));
  // The toolkit sees only the program's name: our arguments are read.
  int toolkit_argc = argc > 0 ? 1 : 0;
  return wxEntry(toolkit_argc, argv);
}

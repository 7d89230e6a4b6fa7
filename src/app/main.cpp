#include <cstdlib>

#include "app/kest_app.h"

namespace {
// The program draws with cairo alone. GTK's start-up probe for OpenGL would
// load a GL library (about 50 MB resident with a software renderer) that is
// never used, so it is switched off unless the user chose otherwise.
const bool gl_probe_off = setenv("GDK_GL", "disable", 0) == 0;
}  // namespace

wxIMPLEMENT_APP(kest_app);

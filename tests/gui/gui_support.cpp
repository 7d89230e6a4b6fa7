/*
 * Blocks until the X server has handled every request this program made.
 */
#include "gui/gui_support.h"

#include <X11/Xlib.h>
#include <wx/utils.h>

void x_round_trip() {
  const wxDisplayInfo info = wxGetDisplayInfo();
  // Without an X11 display connection, returns at once.
  if (info.type == wxDisplayX11 && info.dpy) XSync(static_cast<Display*>(info.dpy), False);
}

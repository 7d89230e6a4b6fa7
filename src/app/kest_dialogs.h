// The two questions asked before a logged-in character is left standing in
// the game world: on exit and on disconnect.
#pragma once

#include <wx/dialog.h>

class kest_mw;

// Logoff Warning: "&Logoff" (5100), "&Exit Program" (5104), "&Cancel" (5101).
wxDialog* make_quit_dialog(kest_mw* mw);
// Disconnect Warning: "&Logoff" (5100), "&Disconnect" (5104), "&Cancel" (5101).
wxDialog* make_disconnect_dialog(kest_mw* mw);

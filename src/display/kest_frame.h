// The base of the client's top-level windows: the main frame, the undocked
// map and the popup windows share its icons and naming.
#pragma once

#include <wx/frame.h>

class kest_frame : public wxFrame {
 public:
  kest_frame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
             long style = wxDEFAULT_FRAME_STYLE);
};

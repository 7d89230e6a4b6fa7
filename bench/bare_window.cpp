// The toolkit's own floor: a frame with a text control and nothing else,
// built with the client's toolkit flags. The start-up and memory figures of
// bench/startup_probe.py put the client beside it.
#include <wx/wx.h>

#include <cstdlib>

namespace {
// As the client does: GTK's OpenGL probe would load a GL library that
// neither program uses, so the floor is measured without it too.
const bool gl_probe_off = setenv("GDK_GL", "disable", 0) == 0;

class bare_app : public wxApp {
 public:
  bool OnInit() override {
    SetAppName("VarnholmBare");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare window", wxDefaultPosition, wxSize(984, 728));
    auto* text = new wxTextCtrl(frame, wxID_ANY);
    frame->Show();
    text->SetFocus();
    return true;
  }
};
}  // namespace

wxIMPLEMENT_APP(bare_app);

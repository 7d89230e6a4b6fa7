#include "app/kest_app.h"

#include <wx/image.h>
#include <wx/socket.h>

#include <ctime>

#include "app/kest_mw.h"
#include "app/random.h"

bool kest_app::OnInit() {
  shared_random.mix_in(uint32_t(std::time(nullptr)));
  // Downloads run wxHTTP on worker threads, which needs this on the GUI
  // thread first.
  wxSocketBase::Initialize();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);

  auto* frame = new kest_mw("Varnholm", wxDefaultPosition, wxSize(984, 728));
  frame->Show();
  SetTopWindow(frame);
  return true;
}

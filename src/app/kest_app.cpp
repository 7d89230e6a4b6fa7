#include "app/kest_app.h"

#include <wx/image.h>

#include "app/kest_mw.h"
#include "config/kest_config_store.h"
#include "config/preferences.h"

kest_app::kest_app(std::optional<host_address> server)
    : prefs_(std::make_unique<preferences>()), server_(std::move(server)) {}

kest_app::~kest_app() = default;

bool kest_app::OnInit() {
  // On X11 the window class comes from the application name; the launcher
  // entry's StartupWMClass names it, whatever the program file is called.
  SetAppName("Varnholm");
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // No window of ours handles idle or update-UI events, and the toolkit
  // would otherwise send both to every window on each pass of the event
  // loop, which turns many times a second while text streams in.
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);

  kest_config_store& store = static_cast<kest_config_store&>(kest_mw::platform_key_value_store());
  preferences& prefs = *prefs_;
  prefs.set_default_font(default_text_font().GetNativeFontInfoDesc().utf8_string());
  prefs.load(store);

  auto* frame = kest_mw::open_where_it_was(prefs, "Varnholm");
  // Before the first tick, which connects.
  if (server_) frame->session().set_server(*server_);
  frame->use_loaded_preferences(prefs.config_dir.value_or(""));
  frame->Show();
  SetTopWindow(frame);
  return true;
}

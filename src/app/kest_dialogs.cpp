/*
 * Builds the Logoff and Disconnect warnings asked before leaving a session while logged in.
 * make_dialog lays out the message and three buttons, Logoff as OK, the caller's own label as NO
 * and Cancel, and hides the dialog whenever it appears for a session that is no longer connected.
 * The two public makers bind what OK and NO do. Each button handler ends by hiding its dialog
 * rather than destroying it, so the same dialog can be shown again later.
 */
#include "app/kest_dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/kest_mw.h"

namespace {

constexpr const char* quit_message =
    "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off your "
    "character before quitting.\nOtherwise, your character may be stranded in\nthe game world without you "
    "controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf you really want to quit anyway, "
    "click 'Exit Program'.";
constexpr const char* disconnect_message =
    "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off your "
    "character instead of disconnecting.\nOtherwise, your character may be stranded in\nthe game world without you "
    "controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf you really just want to "
    "disconnect, click 'Disconnect'.";

// no_label names the middle button, which carries wxID_NO so each caller can bind its own action
// to it.
wxDialog* make_dialog(kest_mw* mw, const char* title, const char* message, const char* no_label) {
  auto* dialog = new wxDialog(mw, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(new wxStaticText(dialog, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
           1, wxALL | wxEXPAND, 10);
  auto* buttons = new wxStdDialogButtonSizer();
  // Enter takes the dialog's own advice, whatever button the toolkit puts
  // first; Escape cancels.
  auto* logoff = new wxButton(dialog, wxID_OK, "&Logoff");
  logoff->SetDefault();
  dialog->SetEscapeId(wxID_CANCEL);
  buttons->AddButton(logoff);
  buttons->AddButton(new wxButton(dialog, wxID_NO, no_label));
  buttons->AddButton(new wxButton(dialog, wxID_CANCEL, "&Cancel"));
  buttons->Realize();
  box->Add(buttons, 0, wxALIGN_CENTRE);
  box->Add(12, 12);
  dialog->SetSizerAndFit(box);
  // The toolkit may finish showing a window after it was told to hide it
  // again; a question about a session that has ended never stays up.
  dialog->Bind(wxEVT_SHOW, [mw, dialog, logoff](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) logoff->SetFocus();
    if (event.IsShown() && !mw->session().connected()) dialog->CallAfter([mw, dialog] {
      if (!mw->session().connected()) dialog->Hide();
    });
  });
  return dialog;
}

}  // namespace

wxDialog* make_quit_dialog(kest_mw* mw) {
  wxDialog* d = make_dialog(mw, "Logoff Warning", quit_message, "&Exit Program");
  // Logoff sends five unechoed lines, and only while still connected.
  d->Bind(wxEVT_BUTTON, [mw, d](wxCommandEvent&) {
    // Once the session has ended these lines would reach a new one: the
    // empty first line alone reconnects.
    if (mw->session().connected())
      for (const char* line : {"", "recall", "quit -f", "recall", "quit -f"}) mw->process_command(line, false);
    d->Hide();
  }, wxID_OK);
  // Exit Program asks for the exit whether or not the session is connected.
  d->Bind(wxEVT_BUTTON, [mw, d](wxCommandEvent&) {
    mw->request_exit();
    d->Hide();
  }, wxID_NO);
  return d;
}

wxDialog* make_disconnect_dialog(kest_mw* mw) {
  wxDialog* d = make_dialog(mw, "Disconnect Warning", disconnect_message, "&Disconnect");
  d->Bind(wxEVT_BUTTON, [mw, d](wxCommandEvent&) {
    if (mw->session().connected()) {
      // The first four lines go unechoed; the final "quit" is echoed.
      for (const char* line : {"", "recall", "quit", "recall"}) mw->process_command(line, false);
      mw->process_command("quit", true);
    }
    d->Hide();
  }, wxID_OK);
  d->Bind(wxEVT_BUTTON, [mw, d](wxCommandEvent&) {
    // Disconnect sends "//disconnect" only while connected, and hides the dialog in either case.
    if (mw->session().connected()) mw->process_command("//disconnect", false);
    d->Hide();
  }, wxID_NO);
  return d;
}

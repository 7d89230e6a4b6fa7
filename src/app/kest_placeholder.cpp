/*
 * A panel that stacks a plain text field and a masked one and shows only one of them at a time.
 * hide_input and show_input swap the two and move the focus, and hidden_ records which one is
 * showing. Enter in either field hands its line, as raw 8-bit bytes, to the handler given at
 * construction.
 */
#include "app/kest_placeholder.h"

#include <wx/sizer.h>

kest_placeholder_input::kest_placeholder_input(wxWindow* parent, std::function<void(const std::string&)> enter_handler)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "main input window"),
      on_enter_(std::move(enter_handler)) {
  plain_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  password_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_PASSWORD);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(plain_, 0, wxEXPAND);
  sizer->Add(password_, 0, wxEXPAND);
  SetSizer(sizer);
  // The panel starts out showing the plain field, to match hidden_ starting as false.
  password_->Hide();
  plain_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_enter(plain_); });
  password_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_enter(password_); });
}

void kest_placeholder_input::on_enter(wxTextCtrl* from) {
  const wxScopedCharBuffer b = from->GetValue().To8BitData();
  const std::string line(b.data(), b.length());
  // The field is cleared before the handler runs, so a handler that calls hide_input or show_input
  // finds an empty field.
  from->Clear();
  on_enter_(line);
}

void kest_placeholder_input::hide_input() {
  if (hidden_) return;
  hidden_ = true;
  plain_->Hide();
  password_->Show();
  password_->SetFocus();
  Layout();
}

void kest_placeholder_input::show_input() {
  if (!hidden_) return;
  hidden_ = false;
  // The masked text is cleared when the field is hidden, so the next hide_input starts with an
  // empty field.
  password_->Clear();
  password_->Hide();
  plain_->Show();
  plain_->SetFocus();
  Layout();
}

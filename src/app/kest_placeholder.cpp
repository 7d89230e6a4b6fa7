#include "app/kest_placeholder.h"

#include <wx/sizer.h>

namespace {
const wxColour palette[2][8] = {
    {{0, 0, 0}, {170, 0, 0}, {0, 170, 0}, {170, 85, 0}, {0, 0, 170}, {170, 0, 170}, {0, 170, 170}, {190, 190, 190}},
    {{85, 85, 85}, {255, 85, 85}, {85, 255, 85}, {255, 255, 85}, {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}},
};
}  // namespace

kest_placeholder_text::kest_placeholder_text(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_NOHIDESEL, wxDefaultValidator, "main window") {
  SetBackgroundColour(*wxBLACK);
  SetFont(wxFont(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  SetDefaultStyle(wxTextAttr(palette[0][7], *wxBLACK));
}

void kest_placeholder_text::flush() {
  if (pending_.empty()) return;
  SetDefaultStyle(wxTextAttr(palette[bold_ ? 1 : 0][colour_], *wxBLACK));
  AppendText(wxString::From8BitData(pending_.data(), pending_.size()));
  pending_.clear();
}

void kest_placeholder_text::apply_sgr(int code) {
  if (code == 0) {
    bold_ = false;
    colour_ = 7;
  } else if (code == 1) {
    bold_ = true;
  } else if (code >= 30 && code <= 37) {
    colour_ = code - 30;
  }
}

void kest_placeholder_text::parse_stream(std::string_view run) {
  for (char c : run) {
    if (in_escape_) {
      escape_ += c;
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || escape_.size() > 32) {
        in_escape_ = false;
        if (c == 'm' && escape_.size() > 1 && escape_[0] == '[') {
          flush();
          int value = 0;
          for (size_t i = 1; i < escape_.size(); ++i) {
            if (escape_[i] >= '0' && escape_[i] <= '9') {
              value = value * 10 + (escape_[i] - '0');
            } else {
              apply_sgr(value);
              value = 0;
            }
          }
        }
      }
    } else if (c == '\x1b') {
      in_escape_ = true;
      escape_.clear();
    } else if (c != '\r') {
      pending_ += c;
    }
  }
  flush();
}

void kest_placeholder_text::display_text(std::string_view text) {
  for (char c : text)
    if (c != '\r') pending_ += c;
  flush();
}

void kest_placeholder_text::set_attribute_codes(int first, int second) {
  flush();
  bold_ = first == 1;
  colour_ = (second >= 0x30 && second <= 0x37) ? second - 0x30 : 7;
}

std::string kest_placeholder_text::plain_text() const {
  const wxString v = GetValue();
  const wxScopedCharBuffer b = v.To8BitData();
  return std::string(b.data(), b.length());
}

kest_placeholder_input::kest_placeholder_input(wxWindow* parent, std::function<void(const std::string&)> enter_handler)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "main input window"),
      on_enter_(std::move(enter_handler)) {
  plain_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  password_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_PASSWORD);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(plain_, 0, wxEXPAND);
  sizer->Add(password_, 0, wxEXPAND);
  SetSizer(sizer);
  password_->Hide();
  plain_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_enter(plain_); });
  password_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_enter(password_); });
}

void kest_placeholder_input::on_enter(wxTextCtrl* from) {
  const wxScopedCharBuffer b = from->GetValue().To8BitData();
  const std::string line(b.data(), b.length());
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
  password_->Clear();
  password_->Hide();
  plain_->Show();
  plain_->SetFocus();
  Layout();
}

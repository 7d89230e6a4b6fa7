/*
 * Builds the Connect dialog over a world_store and a secret_store: a worlds list, a characters
 * list that is refilled whenever the chosen world changes, and a modal editor for each kind of
 * entry. Every change goes through apply_world, apply_character or the remove buttons, which write
 * into the store, save at once and rebuild the lists with the affected row chosen. The characters
 * list always starts with a "(no character)" row when a world is chosen, so its rows sit one above
 * the store's character indices. Refused entries and failed saves are reported in a single label
 * under the lists, which each accepted change clears.
 */
#include "app/kest_connect_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "worlds/character_login.h"

namespace {

// Store strings are UTF-8 bytes; these two convert them to and from wxString in both directions.
wxString text_of(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }
std::string bytes_of(const wxString& s) { return s.utf8_string(); }

// For a world named "Home" on port 4000 with TLS, the row reads "Home  (<host>:4000, TLS, <charset
// name>)"; without TLS the ", TLS" part is left out.
wxString world_label(const world_entry& w) {
  return text_of(w.name) + "  (" + text_of(w.host) + ":" + wxString::Format("%d", w.port) +
         (w.tls ? ", TLS" : "") + ", " + text_of(std::string(charset_name(w.charset))) + ")";
}

wxString character_label(const character_entry& c) {
  return text_of(c.name) + (c.auto_login ? "  (logs in by itself)" : "");
}

// An editor's problem stays in the editor: the player corrects it there.
class world_editor : public wxDialog {
 public:
  // Edits a copy of the world; entry() returns the checked result only after OK has succeeded, and
  // the caller reads it only when ShowModal returns wxID_OK.
  world_editor(wxWindow* parent, const world_entry& w) : wxDialog(parent, wxID_ANY, "World"), entry_(w) {
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    auto add = [&](const char* label, wxWindow* field) {
      grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTRE_VERTICAL);
      grid->Add(field, 1, wxEXPAND);
    };
    name_ = new wxTextCtrl(this, wxID_ANY, text_of(w.name), wxDefaultPosition, wxSize(260, -1));
    host_ = new wxTextCtrl(this, wxID_ANY, text_of(w.host));
    port_ = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", w.port));
    tls_ = new wxCheckBox(this, wxID_ANY, "Encrypted (TLS)");
    tls_->SetValue(w.tls);
    charset_ = new wxChoice(this, wxID_ANY);
    charset_->Append("Latin-1");
    charset_->Append("UTF-8");
    // Choice row 1 is UTF-8 and every other row is Latin-1; read() maps the selection back the
    // same way, so the two must change together.
    charset_->SetSelection(w.charset == world_charset::utf8 ? 1 : 0);
    add("&Name:", name_);
    add("&Host:", host_);
    add("&Port:", port_);
    grid->AddSpacer(0);
    grid->Add(tls_);
    add("Character &set:", charset_);
    problem_ = new wxStaticText(this, wxID_ANY, "");
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 0, wxALL | wxEXPAND, 10);
    box->Add(problem_, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(box);
    // Skipping the event lets the dialog's default OK handling close it; when read() fails the
    // event is swallowed, and the dialog stays open with the problem shown.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      if (read()) e.Skip();
    }, wxID_OK);
  }
  const world_entry& entry() const { return entry_; }

 private:
  // Works on a copy so entry_ changes only when every check passes. A port that does not parse is
  // reported before world_problem runs, and the label is set even when empty, so that an earlier
  // problem is cleared; Layout and Fit make room for the message.
  bool read() {
    world_entry w = entry_;
    w.name = bytes_of(name_->GetValue().Strip(wxString::both));
    w.host = bytes_of(host_->GetValue().Strip(wxString::both));
    w.tls = tls_->GetValue();
    w.charset = charset_->GetSelection() == 1 ? world_charset::utf8 : world_charset::latin1;
    std::string problem;
    if (!parse_port(bytes_of(port_->GetValue().Strip(wxString::both)), w.port))
      problem = "The port must be a number from 1 to 65535.";
    if (problem.empty()) problem = world_problem(w);
    problem_->SetLabel(text_of(problem));
    Layout();
    Fit();
    if (!problem.empty()) return false;
    entry_ = w;
    return true;
  }
  world_entry entry_;
  wxTextCtrl* name_;
  wxTextCtrl* host_;
  wxTextCtrl* port_;
  wxCheckBox* tls_;
  wxChoice* charset_;
  wxStaticText* problem_;
};

class character_editor : public wxDialog {
 public:
  // The auto-login box can only be ticked when the keyring is available. The password field always
  // starts empty and is enabled only while that box is ticked.
  character_editor(wxWindow* parent, const character_entry& c, bool store_available)
      : wxDialog(parent, wxID_ANY, "Character"), entry_(c) {
    name_ = new wxTextCtrl(this, wxID_ANY, text_of(c.name), wxDefaultPosition, wxSize(220, -1));
    auto_ = new wxCheckBox(this, wxID_ANY,
                           store_available ? "&Log in by itself (the password is kept in the desktop's keyring)"
                                           : "&Log in by itself: unavailable (no keyring on this desktop)");
    // A stored auto-login is shown unticked when there is no keyring, so accepting the dialog
    // saves it as off.
    auto_->SetValue(c.auto_login && store_available);
    auto_->Enable(store_available);
    password_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    password_->Enable(store_available && c.auto_login);
    auto_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { password_->Enable(auto_->GetValue()); });
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Name:"), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(name_, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(auto_);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Password:"), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(password_, 1, wxEXPAND);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 0, wxALL | wxEXPAND, 10);
    box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(box);
  }
  // Reads the fields at call time; the name is trimmed, but the password (below) is passed on
  // untrimmed and is never kept in the entry itself.
  character_entry entry() const {
    character_entry c = entry_;
    c.name = bytes_of(name_->GetValue().Strip(wxString::both));
    c.auto_login = auto_->GetValue();
    return c;
  }
  std::string password() const { return bytes_of(password_->GetValue()); }

 private:
  character_entry entry_;
  wxTextCtrl* name_;
  wxCheckBox* auto_;
  wxTextCtrl* password_;
};

}  // namespace

kest_connect_dialog::kest_connect_dialog(wxWindow* parent, world_store& worlds, secret_store& secrets)
    : wxDialog(parent, wxID_ANY, "Connect", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      store_(worlds),
      secrets_(secrets) {
  // Created in tab order: the worlds and their buttons, the characters and
  // theirs, then Connect and Cancel.
  worlds_list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(380, 160));
  auto* add_world = new wxButton(this, wxID_ANY, "&Add World...");
  edit_world_ = new wxButton(this, wxID_ANY, "&Edit World...");
  remove_world_ = new wxButton(this, wxID_ANY, "Re&move World");
  characters_list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(380, 110));
  add_character_ = new wxButton(this, wxID_ANY, "Add C&haracter...");
  edit_character_ = new wxButton(this, wxID_ANY, "Edit Cha&racter...");
  remove_character_ = new wxButton(this, wxID_ANY, "Remo&ve Character");
  message_ = new wxStaticText(this, wxID_ANY, "");
  connect_ = new wxButton(this, wxID_OK, "&Connect");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  connect_->SetDefault();
  // OK and Cancel ids make Enter and Escape end the modal dialog through the Connect and Cancel
  // buttons.
  SetAffirmativeId(wxID_OK);
  SetEscapeId(wxID_CANCEL);

  auto row = [](std::initializer_list<wxWindow*> buttons) {
    auto* r = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* b : buttons) r->Add(b, 0, wxRIGHT, 6);
    return r;
  };
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(new wxStaticText(this, wxID_ANY, "&Worlds:"), 0, wxLEFT | wxTOP, 10);
  box->Add(worlds_list_, 1, wxALL | wxEXPAND, 10);
  box->Add(row({add_world, edit_world_, remove_world_}), 0, wxLEFT | wxRIGHT, 10);
  box->Add(new wxStaticText(this, wxID_ANY, "Characters (none chosen: log in by hand):"), 0, wxLEFT | wxTOP, 10);
  box->Add(characters_list_, 1, wxALL | wxEXPAND, 10);
  box->Add(row({add_character_, edit_character_, remove_character_}), 0, wxLEFT | wxRIGHT, 10);
  box->Add(message_, 0, wxALL | wxEXPAND, 10);
  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(connect_);
  buttons->AddButton(cancel);
  buttons->Realize();
  box->Add(buttons, 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(box);

  // Choosing another world refills its characters with "(no character)" chosen, then re-enables
  // the buttons to match.
  worlds_list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    fill_characters(-1);
    update_buttons();
  });
  // A double click, or Enter in the list, connects.
  worlds_list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
    // EndModal is only valid while the dialog runs modally, so a double click in a dialog that is
    // not modal does nothing.
    if (IsModal()) EndModal(wxID_OK);
  });
  characters_list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { update_buttons(); });
  add_world->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit_world(true); });
  edit_world_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit_world(false); });
  remove_world_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    const int w = chosen_world();
    if (w < 0) return;
    // Each character goes through remove_character, as the Remove Character button does, before
    // the world itself is erased. The row at the same index is then chosen, or the last row:
    // removing row 2 of 3 leaves 2 worlds and chooses min(2, 1) = 1; removing the only world gives
    // min(0, -1) = -1, so nothing is chosen.
    world_entry& world = store_.worlds()[size_t(w)];
    while (!world.characters.empty()) remove_character(secrets_, world, 0);
    store_.worlds().erase(store_.worlds().begin() + w);
    save();
    fill_worlds(std::min(w, int(store_.worlds().size()) - 1));
  });
  add_character_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit_character(true); });
  edit_character_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit_character(false); });
  remove_character_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    const int w = chosen_world();
    const int c = chosen_character();
    if (w < 0 || c < 0) return;
    remove_character(secrets_, store_.worlds()[size_t(w)], c);
    save();
    // After a removal, the "(no character)" row is chosen.
    fill_characters(-1);
  });

  // The first world is chosen when there is one; with none, both lists stay empty and only Add
  // World is usable.
  fill_worlds(store_.worlds().empty() ? -1 : 0);
  worlds_list_->SetFocus();
}

int kest_connect_dialog::chosen_world() const { return worlds_list_->GetSelection(); }

int kest_connect_dialog::chosen_character() const {
  // The first row is "no character".
  const int row = characters_list_->GetSelection();
  // Both no selection (-1) and the "(no character)" row 0 give -1; list row 3 is character 2.
  return row <= 0 ? -1 : row - 1;
}

wxString kest_connect_dialog::message() const { return message_->GetLabel(); }

// A character of -1 chooses the "(no character)" row through fill_characters.
void kest_connect_dialog::select(int world, int character) {
  worlds_list_->SetSelection(world);
  fill_characters(character);
  update_buttons();
}

void kest_connect_dialog::fill_worlds(int select) {
  worlds_list_->Clear();
  for (const world_entry& w : store_.worlds()) worlds_list_->Append(world_label(w));
  // An out-of-range index leaves no world chosen, so the characters list stays empty and the world
  // buttons are disabled.
  if (select >= 0 && select < int(worlds_list_->GetCount())) worlds_list_->SetSelection(select);
  fill_characters(-1);
  update_buttons();
}

void kest_connect_dialog::fill_characters(int select) {
  characters_list_->Clear();
  const int w = chosen_world();
  // With no world, not even the "(no character)" row is added, so chosen_character is -1 too.
  if (w < 0) return;
  characters_list_->Append("(no character)");
  for (const character_entry& c : store_.worlds()[size_t(w)].characters) characters_list_->Append(character_label(c));
  // Character index i is list row i+1; an index past the end falls back to row 0. With 2
  // characters, select 1 chooses row 2, while select 5 and select -1 both choose row 0.
  characters_list_->SetSelection(select + 1 < int(characters_list_->GetCount()) ? select + 1 : 0);
}

void kest_connect_dialog::update_buttons() {
  const bool world = chosen_world() >= 0;
  edit_world_->Enable(world);
  remove_world_->Enable(world);
  add_character_->Enable(world);
  // Editing or removing needs a real character row, not row 0.
  edit_character_->Enable(chosen_character() >= 0);
  remove_character_->Enable(chosen_character() >= 0);
  connect_->Enable(world);
}

void kest_connect_dialog::tell(const wxString& text) {
  message_->SetLabel(text);
  Layout();
}

void kest_connect_dialog::save() {
  // A store with no file path is never written, so nothing is saved and nothing is reported.
  if (store_.path().empty()) return;
  if (!store_.save()) {
    const std::vector<std::string> notices = store_.take_notices();
    // The newest notice from the store explains the failure; a generic sentence stands in when
    // there is none.
    tell(notices.empty() ? wxString("The world list could not be saved.") : text_of(notices.back()));
  }
}

// Index in range edits that world; any other index, such as the -1 from Add World, appends the
// entry. The entry is checked before the store is touched, so a refused entry leaves the store as
// it was.
bool kest_connect_dialog::apply_world(int index, const world_entry& edited) {
  if (const std::string problem = world_problem(edited); !problem.empty()) {
    tell(text_of(problem));
    return false;
  }
  auto& worlds = store_.worlds();
  if (index >= 0 && size_t(index) < worlds.size()) {
    world_entry& w = worlds[size_t(index)];
    // The kept passwords belong to the old address: they go with it.
    if (w.host != edited.host || w.port != edited.port)
      for (character_entry& c : w.characters) {
        if (c.auto_login && secrets_.available()) secrets_.remove(login_key(w, c.name));
        c.auto_login = false;
      }
    // The characters are taken from the stored world, not from the editor's copy, and put back
    // after the assignment.
    const std::vector<character_entry> characters = w.characters;
    w = edited;
    w.characters = characters;
  } else {
    worlds.push_back(edited);
    index = int(worlds.size()) - 1;
  }
  // The message is cleared before saving, so that a failed save's message stays visible.
  tell("");
  save();
  fill_worlds(index);
  return true;
}

// Checking and storing, keyring included, are left to keep_character, whose non-empty result is
// the problem shown to the player.
bool kest_connect_dialog::apply_character(int index, const character_entry& edited, const std::string& password) {
  const int w = chosen_world();
  if (w < 0) return false;
  const std::string problem = keep_character(secrets_, store_.worlds()[size_t(w)], index, edited, password);
  if (!problem.empty()) {
    tell(text_of(problem));
    return false;
  }
  tell("");
  save();
  // A new character (index -1) is the last in the world's list, so that row is chosen.
  fill_characters(index >= 0 ? index : int(store_.worlds()[size_t(w)].characters.size()) - 1);
  update_buttons();
  return true;
}

void kest_connect_dialog::edit_world(bool adding) {
  const int index = adding ? -1 : chosen_world();
  if (!adding && index < 0) return;
  world_entry start;
  // A new world starts on port 23; an edited world starts from its stored values.
  start.port = 23;
  if (!adding) start = store_.worlds()[size_t(index)];
  world_editor editor(this, start);
  if (editor.ShowModal() == wxID_OK) apply_world(index, editor.entry());
}

void kest_connect_dialog::edit_character(bool adding) {
  const int w = chosen_world();
  const int index = adding ? -1 : chosen_character();
  if (w < 0 || (!adding && index < 0)) return;
  character_entry start;
  if (!adding) start = store_.worlds()[size_t(w)].characters[size_t(index)];
  // The editor is told whether the keyring is available, which decides whether auto-login can be
  // offered.
  character_editor editor(this, start, secrets_.available());
  if (editor.ShowModal() == wxID_OK) apply_character(index, editor.entry(), editor.password());
}

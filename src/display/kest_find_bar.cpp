/*
 * Builds the find bar's row of controls and runs a search over the display's text store that is
 * redone as the player types. Edits of the field or a switch call refine, buttons and keys call
 * step; both search one slice with the store's mutex held, then pass the partial result to settle.
 * settle either shows the hit or queues go_on, tagged with the current pass_, so a long search
 * goes on slice by slice between other events. Every new refine, step or close bumps pass_, and a
 * stale go_on then returns. show records the hit in place_, scrolls to its line and hands search_
 * and place_ to the text view for highlighting.
 */
#include "display/kest_find_bar.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <climits>
#include <mutex>

#include "display/kest_ansi_display.h"

kest_find_bar::kest_find_bar(kest_ansi_display& display)
    : wxPanel(&display, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "find bar"), display_(display) {
  SetBackgroundColour(wxColour(32, 32, 32));
  SetForegroundColour(*wxWHITE);
  field = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(180, -1), wxTE_PROCESS_ENTER, wxDefaultValidator,
                         "find field");
  auto* previous = new wxButton(this, wxID_ANY, "&Previous", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  auto* next = new wxButton(this, wxID_ANY, "&Next", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  match_case = new wxCheckBox(this, wxID_ANY, "Match &case");
  regex = new wxCheckBox(this, wxID_ANY, "Regular e&xpression");
  status = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE, "find status");
  auto* close_button = new wxButton(this, wxID_ANY, "Close", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  for (wxWindow* w : {static_cast<wxWindow*>(match_case), static_cast<wxWindow*>(regex),
                      static_cast<wxWindow*>(status)})
    w->SetForegroundColour(*wxWHITE);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Find:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  row->Add(field, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(previous, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  row->Add(next, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  row->Add(match_case, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  row->Add(regex, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  row->Add(status, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  row->Add(close_button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  // Laid out at its own size from the start: squeezed smaller, the
  // toolkit complains about the space its buttons lack.
  SetSizerAndFit(row);
  // Every child, the "Find:" label and the buttons included, gets white text on the dark panel;
  // the field then goes back to the toolkit's default colour rather than white.
  for (wxWindow* w : GetChildren()) w->SetForegroundColour(*wxWHITE);
  field->SetForegroundColour(wxNullColour);

  // Each keystroke and each switch toggle re-runs refine, so the search is redone as the player
  // types.
  field->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { refine(); });
  match_case->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { refine(); });
  regex->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { refine(); });
  previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { find_previous(); });
  next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { find_next(); });
  close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { close(); });
  // Before the field's own handling, so Enter and Escape are ours wherever
  // in the bar the keyboard is.
  Bind(wxEVT_CHAR_HOOK, &kest_find_bar::on_key, this);
  Hide();
}

kest_find_bar::~kest_find_bar() = default;

void kest_find_bar::open() {
  // The display is told only when visibility really changes, not on each open of a bar already
  // shown.
  const bool was_shown = IsShown();
  if (!was_shown) {
    Show();
    display_.find_bar_shown_changed();
  }
  field->SetFocus();
  field->SelectAll();
  // Opened again: the last pattern shows its matches again.
  if (!was_shown && !field->IsEmpty()) refine();
}

void kest_find_bar::close() {
  // Bumping pass_ makes a go_on already queued by settle return without searching further.
  ++pass_;
  place_.clear();
  // A null search and place remove every highlight.
  display_.text->show_matches(nullptr, nullptr);
  if (IsShown()) {
    Hide();
    display_.find_bar_shown_changed();
  }
  // When redirect_focus declines, the display itself takes the keyboard so it does not stay in the
  // hidden field.
  if (!redirect_focus(&display_)) display_.SetFocus();
}

std::optional<search_hit> kest_find_bar::current() const {
  // place_ is resolved against the store under its mutex, as every search here is.
  std::lock_guard lock(display_.text->store.mutex());
  return place_.get(display_.text->store, search_);
}

void kest_find_bar::refine() {
  // The buffer may point into the string: the string stays while it is used.
  const wxString value = field->GetValue();
  const wxScopedCharBuffer pattern = value.utf8_str();
  const bool valid = search_.set_pattern(std::string_view(pattern.data(), pattern.length()), match_case->GetValue(),
                                         regex->GetValue());
  ++pass_;
  // An empty or unusable pattern clears the place yet still hands search_ to the view, so it
  // redraws with nothing current; only the unusable one gets a status.
  if (!valid || search_.empty()) {
    place_.clear();
    status->SetLabel(valid ? "" : "Bad pattern");
    display_.text->show_matches(&search_, &place_);
    return;
  }
  const text_store& store = display_.text->store;
  text_search::partial got;
  {
    std::lock_guard lock(store.mutex());
    // The match in view may still match the changed pattern: it stays;
    // else the search goes on from where it stood, towards older text.
    const text_position from = place_.position(store).value_or(text_position{INT_MAX, INT_MAX});
    got = search_.find_some(store, from, search_direction::older, true, text_search::slice_lines);
  }
  settle(got);
}

void kest_find_bar::step(search_direction direction) {
  // A step on a hidden bar only opens it (which re-runs a kept pattern) and moves no further.
  if (!IsShown()) return open();
  if (search_.empty() || !search_.valid()) return;
  ++pass_;
  const text_store& store = display_.text->store;
  text_search::partial got;
  {
    std::lock_guard lock(store.mutex());
    const text_position from = place_.position(store).value_or(text_position{INT_MAX, INT_MAX});
    got = search_.find_some(store, from, direction, false, text_search::slice_lines);
  }
  settle(got);
}

void kest_find_bar::settle(const text_search::partial& got) {
  if (!got.more) return show(got.hit);
  status->SetLabel("Searching...");
  // The pass is captured so the queued slice can tell whether a newer search has started since.
  const unsigned pass = pass_;
  // Queued behind what is waiting, so typing on starts a new step first.
  CallAfter([this, pass] { go_on(pass); });
}

void kest_find_bar::go_on(unsigned pass) {
  // A changed pass_ means refine, step or close started over; a hidden bar searches no more.
  if (pass != pass_ || !IsShown()) return;
  const text_store& store = display_.text->store;
  text_search::partial got;
  {
    std::lock_guard lock(store.mutex());
    // find_more carries on from where the last slice, kept inside search_, stopped.
    got = search_.find_more(store, text_search::slice_lines);
  }
  settle(got);
}

void kest_find_bar::show(const std::optional<search_hit>& hit) {
  place_.set(display_.text->store, hit);
  status->SetLabel(hit ? "" : "No matches");
  if (hit) display_.scroll.reveal_line(hit->line);
  display_.text->show_matches(&search_, &place_);
}

void kest_find_bar::on_key(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  switch (key) {
    case WXK_ESCAPE:
      return close();
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_F3:
      // Shift reverses the step: Shift+Enter or Shift+F3 goes to newer matches.
      return event.ShiftDown() ? find_previous() : find_next();
    default:
      break;
  }
  // Other keys go on to the control that has the keyboard.
  event.Skip();
}

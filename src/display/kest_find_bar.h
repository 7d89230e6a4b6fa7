// The find bar along the bottom of a scrollback display: a field searched as
// the player types (the newest match first), "Match case" and "Regular
// expression" switches, steps to the next older and newer match, and a word
// on what was found. It holds the display at the match and highlights every
// match in view; Escape closes it and gives the keyboard back.
#pragma once

#include <wx/panel.h>

#include <optional>

#include "display/text_search.h"

class kest_ansi_display;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class kest_find_bar : public wxPanel {
 public:
  explicit kest_find_bar(kest_ansi_display& display);
  ~kest_find_bar() override;

  // Shows the bar with the keyboard in its field, its text selected.
  void open();
  // Hides it, drops the highlights, and gives the keyboard back to where
  // the display sends it (the input line).
  void close();
  // Next is older text (the search starts at the newest), previous newer.
  void find_next() { step(search_direction::older); }
  void find_previous() { step(search_direction::newer); }

  // The match the display is held at, if any.
  std::optional<search_hit> current() const;
  const text_search& search() const { return search_; }

  wxTextCtrl* field = nullptr;
  wxCheckBox* match_case = nullptr;
  wxCheckBox* regex = nullptr;
  wxStaticText* status = nullptr;

 private:
  void step(search_direction direction);
  // The pattern or a switch changed: the match in view stays while it
  // still matches, else the next older one is found.
  void refine();
  void show(const std::optional<search_hit>& hit);
  // Shows what a slice of a step found, or "Searching..." and goes on with
  // the next slice once the events waiting meanwhile (typing) are handled.
  void settle(const text_search::partial& got);
  void go_on(unsigned pass);
  void on_key(wxKeyEvent& event);

  kest_ansi_display& display_;
  text_search search_;
  search_place place_;
  unsigned pass_ = 0;  // changes when a step starts, so an older one stops
};

// The Connect dialog: the worlds (add, edit, remove) and, per world, the
// characters, with a kept login for those who want one. Enter connects to
// the chosen world, Escape cancels. Changes to the lists are saved as they
// are made.
#pragma once

#include <wx/dialog.h>

#include "worlds/secret_store.h"
#include "worlds/world_list.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class kest_connect_dialog : public wxDialog {
 public:
  kest_connect_dialog(wxWindow* parent, world_store& worlds, secret_store& secrets);

  // After OK: the world chosen, and its character (-1 for none).
  int chosen_world() const;
  int chosen_character() const;
  // What the dialog last told the player (a refused entry, a failed save).
  wxString message() const;

  // Selects a world and character as the player would (tests).
  void select(int world, int character);
  // The world and character editors, shown modally by the buttons; tests
  // run them without showing.
  bool apply_world(int index, const world_entry& edited);
  bool apply_character(int index, const character_entry& edited, const std::string& password);

  wxListBox* world_list() const { return worlds_list_; }
  wxListBox* character_list() const { return characters_list_; }

 private:
  void fill_worlds(int select);
  void fill_characters(int select);
  void update_buttons();
  void tell(const wxString& text);
  void save();
  void edit_world(bool adding);
  void edit_character(bool adding);

  world_store& store_;
  secret_store& secrets_;
  wxListBox* worlds_list_ = nullptr;
  wxListBox* characters_list_ = nullptr;
  wxButton* edit_world_ = nullptr;
  wxButton* remove_world_ = nullptr;
  wxButton* add_character_ = nullptr;
  wxButton* edit_character_ = nullptr;
  wxButton* remove_character_ = nullptr;
  wxButton* connect_ = nullptr;
  wxStaticText* message_ = nullptr;
};

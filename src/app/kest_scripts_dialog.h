// The player's aliases, triggers, highlights, timers and keys: a list by
// group with an editor for each rule (and a test box that shows what a
// sample line would do), groups switched on and off, a group exported to a
// file or rules imported from one. Everything works from the keyboard:
// Tab between the controls, the underlined letters, Enter on a rule to
// edit it, Delete to remove it.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "scripting/script_rules.h"

class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

enum class rule_kind { alias, trigger, highlight, timer, key };

// One rule of any kind, as the editor takes and gives it.
struct any_rule {
  rule_kind kind = rule_kind::trigger;
  alias_rule alias;
  trigger_rule trigger;
  highlight_rule highlight;
  timer_rule timer;
  key_rule key;
};

class kest_rule_editor : public wxDialog {
 public:
  kest_rule_editor(wxWindow* parent, const any_rule& rule);
  // The rule as the fields now say; false (with the reason) when a field
  // is not understood (a colour, a key name, a pattern).
  bool result(any_rule& out, std::string& problem) const;
  // The test box: what its sample line would do under this rule.
  void set_sample(const std::string& sample);
  std::string test_result() const;

 private:
  void update_test();
  any_rule rule_;
  wxTextCtrl* group_ = nullptr;
  wxTextCtrl* pattern_ = nullptr;
  wxChoice* match_ = nullptr;
  wxCheckBox* ignore_case_ = nullptr;
  wxTextCtrl* destination_ = nullptr;
  wxCheckBox* prompt_ = nullptr;
  wxSpinCtrl* seconds_ = nullptr;
  wxCheckBox* repeat_ = nullptr;
  wxTextCtrl* commands_ = nullptr;
  wxChoice* span_ = nullptr;
  wxTextCtrl* colour_ = nullptr;
  wxCheckBox* gag_ = nullptr;
  wxTextCtrl* copy_channel_ = nullptr;
  wxTextCtrl* copy_popup_ = nullptr;
  wxTextCtrl* sound_ = nullptr;
  wxTextCtrl* script_ = nullptr;
  wxCheckBox* enabled_ = nullptr;
  wxTextCtrl* sample_ = nullptr;
  wxStaticText* answer_ = nullptr;
};

class kest_scripts_dialog : public wxDialog {
 public:
  // `separator`: the command stacking character, 0 for none.
  kest_scripts_dialog(wxWindow* parent, script_set rules, int separator);
  const script_set& rules() const { return rules_; }
  int separator() const;
  // The list's rows as shown: group, kind, pattern, what it does.
  std::vector<std::string> rows() const;
  // Adds or replaces (row >= 0) a rule, as the editor would.
  void put_rule(const any_rule& rule, int row = -1);
  void delete_row(int row);
  void flip_group_of_row(int row);

 private:
  struct row_ref {
    rule_kind kind;
    size_t index;
  };
  void refill();
  void add(rule_kind kind);
  void edit(int row);
  any_rule rule_at(int row) const;
  const std::string& group_of(const row_ref& r) const;
  int selected() const;
  void import_file();
  void export_group();

  script_set rules_;
  std::vector<row_ref> refs_;
  wxListCtrl* list_ = nullptr;
  wxTextCtrl* separator_ = nullptr;
};

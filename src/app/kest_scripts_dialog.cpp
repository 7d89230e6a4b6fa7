/*
 * Edits the player's rules in modal dialogs. kest_scripts_dialog works on its own copy of a
 * script_set and shows each rule as one list row. It opens a kest_rule_editor to add or change a
 * rule. The editor builds only the fields that the rule's kind uses. Its result method turns those
 * fields back into a rule and checks the colour, the key name and the regular expression. The list
 * keeps refs_ in display order and rebuilds it after every change. The frame applies the copy only
 * when the list dialog closes with OK.
 */
#include "app/kest_scripts_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/kest_mw.h"
#include "config/preferences.h"
#include "scripting/script_engine.h"
#include "scripting/script_file.h"

namespace {

// Converts through 8-bit data, so bytes pass between std::string and wxString unchanged, with no
// encoding conversion in either direction.
wxString to_wx(const std::string& s) { return wxString::From8BitData(s.data(), s.size()); }
// A null buffer gives an empty string rather than building one from a null pointer.
std::string from_wx(const wxString& s) {
  const wxCharBuffer b = s.To8BitData();
  return b.data() ? std::string(b.data(), b.length()) : std::string();
}

const char* kind_label(rule_kind k) {
  switch (k) {
    case rule_kind::alias: return "Alias";
    case rule_kind::trigger: return "Trigger";
    case rule_kind::highlight: return "Highlight";
    case rule_kind::timer: return "Timer";
    case rule_kind::key: return "Key";
  }
  // Reached only for a value outside the enum.
  return "";
}

// A host for trying rules out: it only writes down what would be sent.
struct trial_host final : script_host {
  // Records commands and messages instead of acting on them. Sounds, copies and status values are
  // dropped or left empty, so a trial has no effect outside this object.
  void send_command(std::string_view c) override { sent.emplace_back(c); }
  void notice(std::string_view t) override { said.emplace_back(t); }
  void echo(std::string_view t, text_style) override { said.emplace_back(t); }
  void play_sound(std::string_view) override {}
  void copy_to_channel(std::string_view, const styled_line&) override {}
  void copy_to_popup(std::string_view, const styled_line&) override {}
  std::string status_value(std::string_view) override { return {}; }
  // What a trial would have sent to the game, and what it would have shown to the player.
  std::vector<std::string> sent, said;
};

// Flattens text for one-line displays, for example "kill\nloot" becomes "kill;loot".
std::string one_line(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ';');
  return s;
}

}  // namespace

// ---- one rule

kest_rule_editor::kest_rule_editor(wxWindow* parent, const any_rule& rule)
    : wxDialog(parent, wxID_ANY, wxString("Edit ") + kind_label(rule.kind), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rule_(rule) {
  const rule_kind k = rule.kind;
  // Two columns, a label on the left and a control on the right. Only the right-hand column grows
  // when the dialog is resized.
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  auto row = [&](const char* label, wxWindow* control) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
  };
  auto text = [&](const char* label, const std::string& value, bool multi = false) {
    auto* t = new wxTextCtrl(this, wxID_ANY, to_wx(value), wxDefaultPosition, multi ? wxSize(360, 70) : wxDefaultSize,
                             multi ? wxTE_MULTILINE : 0);
    row(label, t);
    return t;
  };
  // A spacer fills the label column, so the checkbox lines up under the controls.
  auto check = [&](const char* label, bool value) {
    auto* c = new wxCheckBox(this, wxID_ANY, label);
    c->SetValue(value);
    grid->AddSpacer(1);
    grid->Add(c);
    return c;
  };

  // Every kind has its own group field; key is the fallback branch.
  const std::string* group = k == rule_kind::alias       ? &rule.alias.group
                             : k == rule_kind::trigger   ? &rule.trigger.group
                             : k == rule_kind::highlight ? &rule.highlight.group
                             : k == rule_kind::timer     ? &rule.timer.group
                                                         : &rule.key.group;
  group_ = text("&Group:", *group);
  switch (k) {
    case rule_kind::alias:
      // pattern_ is created for every kind (as a name for timers and a key for keys), so both the
      // final SetFocus and result may dereference it without a check.
      pattern_ = text("&Pattern:", rule.alias.pattern);
      match_ = new wxChoice(this, wxID_ANY);
      match_->Append("First word");
      match_->Append("Regular expression (whole line)");
      // Choice index 1 means regex, which result reads back as selection == 1.
      match_->SetSelection(rule.alias.regex ? 1 : 0);
      row("&Match:", match_);
      break;
    case rule_kind::trigger:
    case rule_kind::highlight: {
      const bool t = k == rule_kind::trigger;
      pattern_ = text("&Pattern:", t ? rule.trigger.pattern : rule.highlight.pattern);
      match_ = new wxChoice(this, wxID_ANY);
      match_->Append("Text anywhere");
      match_->Append("Whole word");
      match_->Append("Regular expression");
      // The choice index is the match_kind value cast to int, and result casts it back. The three
      // entries must therefore stay in match_kind's order.
      match_->SetSelection(int(t ? rule.trigger.kind : rule.highlight.kind));
      row("&Match:", match_);
      ignore_case_ = check("&Ignore case", t ? rule.trigger.ignore_case : rule.highlight.ignore_case);
      break;
    }
    case rule_kind::timer:
      pattern_ = text("&Name:", rule.timer.name);
      // The spin control allows 1 to 86400 seconds, so a timer can never be given zero or a
      // negative delay.
      seconds_ = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 86400,
                                rule.timer.seconds);
      row("Se&conds:", seconds_);
      repeat_ = check("&Repeat", rule.timer.repeat);
      break;
    case rule_kind::key:
      pattern_ = text("&Key (Ctrl+F5, KP_8...):", rule.key.key);
      break;
  }
  if (k == rule_kind::trigger) {
    destination_ = text("&Window (empty: main):", rule.trigger.destination);
    prompt_ = check("Also on the p&rompt", rule.trigger.prompt);
  }
  // Highlights only colour text, so they get no commands field and no script field. Those pointers
  // stay null, and result reads them as empty.
  if (k != rule_kind::highlight) {
    const std::string& c = k == rule_kind::alias     ? rule.alias.commands
                           : k == rule_kind::trigger ? rule.trigger.commands
                           : k == rule_kind::timer   ? rule.timer.commands
                                                     : rule.key.commands;
    commands_ = text("C&ommands ($1, $*):", c, true);
  }
  if (k == rule_kind::trigger) {
    span_ = new wxChoice(this, wxID_ANY);
    span_->Append("No colour");
    span_->Append("The matched words");
    span_->Append("The whole line");
    span_->SetSelection(int(rule.trigger.span));
    row("Co&lour what:", span_);
  }
  // The colour is shown as look_name text and parsed back by parse_look in result.
  if (k == rule_kind::trigger || k == rule_kind::highlight)
    colour_ = text("Colo&ur (bright red background):",
                   look_name(k == rule_kind::trigger ? rule.trigger.look : rule.highlight.look));
  if (k == rule_kind::trigger) {
    gag_ = check("G&ag the line", rule.trigger.gag);
    copy_channel_ = text("Copy to c&hannel:", rule.trigger.copy_channel);
    copy_popup_ = text("Copy to pop&up:", rule.trigger.copy_popup);
    sound_ = text("&Sound:", rule.trigger.sound);
  }
  if (k != rule_kind::highlight) {
    const std::string& s = k == rule_kind::alias     ? rule.alias.script
                           : k == rule_kind::trigger ? rule.trigger.script
                           : k == rule_kind::timer   ? rule.timer.script
                                                     : rule.key.script;
    script_ = text("Lua scrip&t:", s, true);
  }
  const bool on = k == rule_kind::alias       ? rule.alias.enabled
                  : k == rule_kind::trigger   ? rule.trigger.enabled
                  : k == rule_kind::highlight ? rule.highlight.enabled
                  : k == rule_kind::timer     ? rule.timer.enabled
                                              : rule.key.enabled;
  enabled_ = check("&Enabled", on);
  // Only aliases, triggers and highlights get a test box. For timers and keys, sample_ and answer_
  // stay null, and update_test returns at once.
  if (k == rule_kind::alias || k == rule_kind::trigger || k == rule_kind::highlight) {
    sample_ = text("Test with a sample &line:", "");
    answer_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(360, 48));
    row("", answer_);
    // Each edit of the sample reruns the test. The test reads the other fields as they stand.
    sample_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { update_test(); });
  }

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // Guards the OK button. If result fails, the reason is shown and the event is consumed, so the
  // dialog stays open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    any_rule r;
    std::string problem;
    if (!result(r, problem)) {
      wxMessageBox(to_wx(problem), "Rule not saved", wxOK | wxICON_WARNING, this);
      return;
    }
    // Skip lets wxDialog's own OK handling end the modal loop with wxID_OK.
    e.Skip();
  }, wxID_OK);
  pattern_->SetFocus();
}

bool kest_rule_editor::result(any_rule& out, std::string& problem) const {
  // Starts from the rule the dialog was opened with, so its kind is kept. For triggers, which are
  // filled field by field below, fields that have no control keep their earlier values.
  any_rule r = rule_;
  const std::string group = from_wx(group_->GetValue());
  const std::string pattern = from_wx(pattern_->GetValue());
  const std::string commands = commands_ ? from_wx(commands_->GetValue()) : std::string();
  const std::string script = script_ ? from_wx(script_->GetValue()) : std::string();
  const bool enabled = enabled_->GetValue();
  // Left at its default when the kind has no colour field.
  text_look look;
  // The checks run in a fixed order: colour, empty pattern, key name, then the regular expression.
  // Only the first failure is reported.
  if (colour_ && !parse_look(from_wx(colour_->GetValue()), look)) {
    problem = "The colour is not understood: use red, green, yellow, blue, magenta, cyan or white, "
              "with \"bright\" or \"background\".";
    return false;
  }
  if (pattern.empty()) {
    problem = "The rule needs a pattern (a name for a timer, a key for a key).";
    return false;
  }
  switch (r.kind) {
    case rule_kind::alias:
      r.alias = {group, pattern, match_->GetSelection() == 1, commands, script, enabled};
      break;
    // The trigger is set one field at a time, unlike the other kinds, which are replaced whole.
    case rule_kind::trigger:
      r.trigger.group = group;
      r.trigger.pattern = pattern;
      r.trigger.kind = match_kind(match_->GetSelection());
      r.trigger.ignore_case = ignore_case_->GetValue();
      r.trigger.destination = from_wx(destination_->GetValue());
      r.trigger.prompt = prompt_->GetValue();
      r.trigger.commands = commands;
      r.trigger.span = highlight_span(span_->GetSelection());
      r.trigger.look = look;
      r.trigger.gag = gag_->GetValue();
      r.trigger.copy_channel = from_wx(copy_channel_->GetValue());
      r.trigger.copy_popup = from_wx(copy_popup_->GetValue());
      r.trigger.sound = from_wx(sound_->GetValue());
      r.trigger.script = script;
      r.trigger.enabled = enabled;
      break;
    case rule_kind::highlight:
      r.highlight = {group, pattern, match_kind(match_->GetSelection()), ignore_case_->GetValue(), look, enabled};
      break;
    case rule_kind::timer:
      r.timer = {group, pattern, seconds_->GetValue(), repeat_->GetValue(), commands, script, enabled};
      break;
    case rule_kind::key: {
      // The stored key is the normalised name, not the text as typed. An empty result means the
      // name was rejected.
      const std::string key = normalise_key_name(pattern);
      if (key.empty()) {
        problem = "\"" + pattern + "\" is not a key name (Ctrl+F5, Alt+K, KP_8, PageUp...).";
        return false;
      }
      r.key = {group, key, commands, script, enabled};
      break;
    }
  }
  // A regex is compiled here only to check it, and the compiled pattern is then thrown away. This
  // way a bad expression is refused in the dialog, before it reaches the rule set.
  if ((r.kind == rule_kind::trigger && r.trigger.kind == match_kind::regex) ||
      (r.kind == rule_kind::highlight && r.highlight.kind == match_kind::regex) ||
      (r.kind == rule_kind::alias && r.alias.regex)) {
    compiled_pattern p;
    std::string error;
    if (!p.compile(pattern, match_kind::regex, true, error)) {
      problem = "The regular expression is not understood: " + error;
      return false;
    }
  }
  // out is written only on success; on any failure it is left untouched.
  out = std::move(r);
  return true;
}

// The test still runs when this kind has no sample field, and update_test returns early in that
// case.
void kest_rule_editor::set_sample(const std::string& sample) {
  if (sample_) sample_->SetValue(to_wx(sample));
  update_test();
}

// Empty for kinds without a test box.
std::string kest_rule_editor::test_result() const { return answer_ ? from_wx(answer_->GetLabel()) : std::string(); }

void kest_rule_editor::update_test() {
  if (!sample_ || !answer_) return;
  any_rule r;
  std::string problem;
  // A field that cannot be understood shows its reason in place of a test result.
  if (!result(r, problem)) {
    answer_->SetLabel(to_wx(problem));
    return;
  }
  trial_host host;
  // A fresh engine on the recording host is given a callback that always returns 0.0. Nothing in
  // this trial reaches the live session.
  script_engine trial(host, [] { return 0.0; });
  // The set holds only the rule being edited, so the answer reflects this rule alone.
  script_set s;
  // Switched off or not, the test shows what the rule does.
  switch (r.kind) {
    case rule_kind::alias: r.alias.enabled = true; s.aliases.push_back(r.alias); break;
    // The trigger's Lua script is cleared, so it does not run during the test.
    case rule_kind::trigger: r.trigger.enabled = true; r.trigger.script.clear(); s.triggers.push_back(r.trigger); break;
    case rule_kind::highlight: r.highlight.enabled = true; s.highlights.push_back(r.highlight); break;
    default: break;
  }
  trial.set_rules(s);
  const std::string sample = from_wx(sample_->GetValue());
  std::string answer;
  // Aliases are tested by expansion. A single output equal to the sample means nothing matched.
  // For example, an alias "k" leaves the line "look" as ["look"], which gives "No match".
  if (r.kind == rule_kind::alias) {
    std::vector<std::string> out;
    trial.expand(sample, [&](std::string_view l) { out.emplace_back(l); });
    if (out.size() == 1 && out[0] == sample) {
      answer = "No match: the line is sent as typed.";
    } else {
      answer = "Sends:";
      for (const std::string& l : out) answer += " \"" + l + "\"";
    }
  } else {
    // Explanation lines are joined with newlines, which one_line below turns into ';'.
    for (const std::string& l : trial.explain(sample)) answer += (answer.empty() ? "" : "\n") + l;
    if (answer.empty()) answer = "No match.";
  }
  answer_->SetLabel(to_wx(one_line(answer)));
}

// ---- the list

kest_scripts_dialog::kest_scripts_dialog(wxWindow* parent, script_set rules, int separator)
    : wxDialog(parent, wxID_ANY, "Aliases and Triggers", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rules_(std::move(rules)) {
  // Single selection, so selected() names at most one row.
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(640, 320), wxLC_REPORT | wxLC_SINGLE_SEL);
  list_->AppendColumn("Group", wxLIST_FORMAT_LEFT, 110);
  list_->AppendColumn("Kind", wxLIST_FORMAT_LEFT, 80);
  list_->AppendColumn("Pattern", wxLIST_FORMAT_LEFT, 220);
  list_->AppendColumn("Does", wxLIST_FORMAT_LEFT, 220);
  // Enter or a double-click on a row opens its editor.
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { edit(int(e.GetIndex())); });
  // Other keys are passed on, so the list keeps its normal keyboard navigation.
  list_->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
    if (e.GetKeyCode() == WXK_DELETE && selected() >= 0) delete_row(selected());
    else e.Skip();
  });

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto button = [&](const char* label, auto action) {
    auto* b = new wxButton(this, wxID_ANY, label);
    // Each button's action is copied into its handler. The lambdas capture only this, which
    // outlives the buttons.
    b->Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); });
    buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
  };
  button("Add &Alias...", [this] { add(rule_kind::alias); });
  button("Add &Trigger...", [this] { add(rule_kind::trigger); });
  button("Add &Highlight...", [this] { add(rule_kind::highlight); });
  button("Add Ti&mer...", [this] { add(rule_kind::timer); });
  button("Add &Key...", [this] { add(rule_kind::key); });
  button("&Edit...", [this] { if (selected() >= 0) edit(selected()); });
  button("&Delete", [this] { if (selected() >= 0) delete_row(selected()); });
  button("&Group On/Off", [this] { if (selected() >= 0) flip_group_of_row(selected()); });
  button("&Import...", [this] { import_file(); });
  button("E&xport Group...", [this] { export_group(); });

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  middle->Add(list_, 1, wxEXPAND | wxRIGHT, 8);
  middle->Add(buttons, 0);

  auto* stacking = new wxBoxSizer(wxHORIZONTAL);
  stacking->Add(new wxStaticText(this, wxID_ANY, "Command &stacking separator (empty: off):"), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // Only printable ASCII other than space (33 to 126) is shown; any other value, including 0,
  // shows an empty field.
  separator_ = new wxTextCtrl(this, wxID_ANY, separator > ' ' && separator < 127 ? wxString(wxUniChar(separator)) : "");
  // Limits typing to one character. separator() still checks that the field holds exactly one
  // byte.
  separator_->SetMaxLength(1);
  stacking->Add(separator_, 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(middle, 1, wxEXPAND | wxALL, 10);
  top->Add(stacking, 0, wxLEFT | wxRIGHT, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // The constructor fills the list, so rows() and selected() work before the dialog is shown.
  refill();
  list_->SetFocus();
}

int kest_scripts_dialog::separator() const {
  const std::string s = from_wx(separator_->GetValue());
  // Returns the character code only for one printable non-space byte. For example, "," gives 44,
  // while empty or " " gives 0 (off). A byte of 128 or more is negative as a plain char and fails
  // the first test.
  return s.size() == 1 && s[0] > ' ' && static_cast<unsigned char>(s[0]) < 127 ? s[0] : 0;
}

const std::string& kest_scripts_dialog::group_of(const row_ref& r) const {
  switch (r.kind) {
    case rule_kind::alias: return rules_.aliases[r.index].group;
    case rule_kind::trigger: return rules_.triggers[r.index].group;
    case rule_kind::highlight: return rules_.highlights[r.index].group;
    case rule_kind::timer: return rules_.timers[r.index].group;
    // Keys are returned after the switch, which also catches any value outside the enum.
    case rule_kind::key: break;
  }
  return rules_.keys[r.index].group;
}

std::vector<std::string> kest_scripts_dialog::rows() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    std::string row;
    // Columns are joined with " | ", for example "combat | Alias | k | kill $1".
    for (int c = 0; c < 4; ++c) row += (c ? " | " : "") + from_wx(list_->GetItemText(i, c));
    out.push_back(row);
  }
  return out;
}

void kest_scripts_dialog::refill() {
  // refs_ is rebuilt from scratch, because erasing or adding a rule shifts the indices into the
  // rule vectors.
  refs_.clear();
  for (size_t i = 0; i < rules_.aliases.size(); ++i) refs_.push_back({rule_kind::alias, i});
  for (size_t i = 0; i < rules_.triggers.size(); ++i) refs_.push_back({rule_kind::trigger, i});
  for (size_t i = 0; i < rules_.highlights.size(); ++i) refs_.push_back({rule_kind::highlight, i});
  for (size_t i = 0; i < rules_.timers.size(); ++i) refs_.push_back({rule_kind::timer, i});
  for (size_t i = 0; i < rules_.keys.size(); ++i) refs_.push_back({rule_kind::key, i});
  // By group; within a group, by kind in the order above.
  std::stable_sort(refs_.begin(), refs_.end(),
                   [this](const row_ref& a, const row_ref& b) { return group_of(a) < group_of(b); });
  // Rows are inserted at position n, so list row n always matches refs_[n]. rule_at, put_rule,
  // delete_row and edit depend on this.
  list_->DeleteAllItems();
  for (size_t n = 0; n < refs_.size(); ++n) {
    const row_ref& r = refs_[n];
    const any_rule rule = rule_at(int(n));
    std::string group = group_of(r);
    // The suffix only marks the display. It is added to a copy, so the group name used for sorting
    // and lookups is unchanged.
    if (!rules_.group_on(group)) group += " (off)";
    std::string pattern, does;
    bool on = true;
    switch (r.kind) {
      case rule_kind::alias:
        pattern = rule.alias.pattern;
        does = one_line(rule.alias.commands);
        on = rule.alias.enabled;
        break;
      case rule_kind::trigger: {
        const trigger_rule& t = rule.trigger;
        pattern = t.pattern;
        if (t.gag) does += "gag; ";
        // The colour is listed only when the trigger colours something. With span none, a stored
        // look is not shown.
        if (t.span != highlight_span::none) does += look_name(t.look) + "; ";
        if (!t.commands.empty()) does += one_line(t.commands) + "; ";
        if (!t.copy_channel.empty() || !t.copy_popup.empty()) does += "copy; ";
        if (!t.sound.empty()) does += "sound " + t.sound + "; ";
        if (!t.script.empty()) does += "script; ";
        on = t.enabled;
        break;
      }
      case rule_kind::highlight:
        pattern = rule.highlight.pattern;
        does = look_name(rule.highlight.look);
        on = rule.highlight.enabled;
        break;
      case rule_kind::timer:
        pattern = rule.timer.name;
        does = "every " + std::to_string(rule.timer.seconds) + " s: " + one_line(rule.timer.commands);
        // substr(6) drops "every ". For example, 30 seconds and "save" become "once after 30 s:
        // save".
        if (!rule.timer.repeat) does = "once after " + does.substr(6);
        on = rule.timer.enabled;
        break;
      case rule_kind::key:
        pattern = rule.key.key;
        does = one_line(rule.key.commands);
        on = rule.key.enabled;
        break;
    }
    // The rule's own enabled flag is separate from its group being off. Each is marked in its own
    // column.
    if (!on) does = "(off) " + does;
    const long item = list_->InsertItem(long(n), to_wx(group));
    list_->SetItem(item, 1, kind_label(r.kind));
    list_->SetItem(item, 2, to_wx(pattern));
    list_->SetItem(item, 3, to_wx(does));
  }
}

any_rule kest_scripts_dialog::rule_at(int row) const {
  any_rule r;
  // row must be a valid list row. Unlike delete_row and edit, there is no bounds check here.
  const row_ref& ref = refs_[size_t(row)];
  r.kind = ref.kind;
  switch (ref.kind) {
    case rule_kind::alias: r.alias = rules_.aliases[ref.index]; break;
    case rule_kind::trigger: r.trigger = rules_.triggers[ref.index]; break;
    case rule_kind::highlight: r.highlight = rules_.highlights[ref.index]; break;
    case rule_kind::timer: r.timer = rules_.timers[ref.index]; break;
    case rule_kind::key: r.key = rules_.keys[ref.index]; break;
  }
  return r;
}

int kest_scripts_dialog::selected() const {
  // Returns the first selected row, or -1 when nothing is selected.
  return int(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void kest_scripts_dialog::put_rule(const any_rule& r, int row) {
  auto put = [&](auto& list, const auto& rule) {
    // When replacing, the index comes from the row's ref, which belongs to the row's kind. The
    // rule must therefore be of the same kind as the row it replaces, as an edited rule is,
    // because the editor keeps the kind.
    if (row >= 0) list[refs_[size_t(row)].index] = rule;
    else list.push_back(rule);
  };
  switch (r.kind) {
    case rule_kind::alias: put(rules_.aliases, r.alias); break;
    case rule_kind::trigger: put(rules_.triggers, r.trigger); break;
    case rule_kind::highlight: put(rules_.highlights, r.highlight); break;
    case rule_kind::timer: put(rules_.timers, r.timer); break;
    case rule_kind::key: put(rules_.keys, r.key); break;
  }
  // Rebuilding re-sorts the list, so a rule whose group changed may move to a different row.
  refill();
}

void kest_scripts_dialog::delete_row(int row) {
  // Out-of-range rows, including -1 from an empty selection, are ignored.
  if (row < 0 || size_t(row) >= refs_.size()) return;
  const row_ref r = refs_[size_t(row)];
  // Erasing shifts every later index of that kind, so refill must run before refs_ is used again.
  auto drop = [&](auto& list) { list.erase(list.begin() + std::ptrdiff_t(r.index)); };
  switch (r.kind) {
    case rule_kind::alias: drop(rules_.aliases); break;
    case rule_kind::trigger: drop(rules_.triggers); break;
    case rule_kind::highlight: drop(rules_.highlights); break;
    case rule_kind::timer: drop(rules_.timers); break;
    case rule_kind::key: drop(rules_.keys); break;
  }
  refill();
  // The selection stays at the same row number, or the last row if that one is gone. For example,
  // deleting row 4 of 5 selects row 3.
  if (list_->GetItemCount() > 0)
    list_->SetItemState(std::min(row, list_->GetItemCount() - 1), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void kest_scripts_dialog::flip_group_of_row(int row) {
  if (row < 0 || size_t(row) >= refs_.size()) return;
  const std::string group = group_of(refs_[size_t(row)]);
  // Only groups_off changes; each rule's own enabled flag is untouched. Every rule sharing that
  // group name is affected, whatever its kind.
  if (rules_.group_on(group)) rules_.groups_off.insert(group);
  else rules_.groups_off.erase(group);
  refill();
}

void kest_scripts_dialog::add(rule_kind kind) {
  any_rule r;
  r.kind = kind;
  // A new rule takes the group of the selected row, so it is listed beside that row.
  if (const int row = selected(); row >= 0) {
    const std::string group = group_of(refs_[size_t(row)]);
    // Every kind's group is set because the editor reads only the field for r.kind.
    r.alias.group = r.trigger.group = r.highlight.group = r.timer.group = r.key.group = group;
  }
  kest_rule_editor editor(this, r);
  if (editor.ShowModal() != wxID_OK) return;
  std::string problem;
  // result is read again after OK. The editor's controls still exist because the editor is in
  // scope, and the OK handler has already checked that result succeeds.
  if (editor.result(r, problem)) put_rule(r);
}

void kest_scripts_dialog::edit(int row) {
  if (row < 0 || size_t(row) >= refs_.size()) return;
  // The editor gets a copy of the rule; rules_ changes only through put_rule after OK.
  kest_rule_editor editor(this, rule_at(row));
  if (editor.ShowModal() != wxID_OK) return;
  any_rule r;
  std::string problem;
  if (editor.result(r, problem)) put_rule(r, row);
}

void kest_scripts_dialog::import_file() {
  wxFileDialog chooser(this, "Import Rules", "", "", "Rules (*.xml)|*.xml|All files|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return;
  std::string error;
  if (!import_scripts(from_wx(chooser.GetPath()), rules_, error))
    wxMessageBox(to_wx(error), "Import", wxOK | wxICON_WARNING, this);
  // The list is refilled even after a failed import, so it shows whatever rules_ now holds.
  refill();
}

void kest_scripts_dialog::export_group() {
  const int row = selected();
  if (row < 0) {
    wxMessageBox("Select a rule of the group to export first.", "Export", wxOK, this);
    return;
  }
  const std::string group = group_of(refs_[size_t(row)]);
  // The suggested file name comes from the group through file_name_part. An empty group gives
  // "rules.xml".
  wxFileDialog chooser(this, "Export Group", "", to_wx((group.empty() ? "rules" : file_name_part(group)) + ".xml"),
                       "Rules (*.xml)|*.xml", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (chooser.ShowModal() != wxID_OK) return;
  // The :: reaches the free function. Unqualified, the name would resolve to this member.
  if (!::export_group(from_wx(chooser.GetPath()), rules_, group))
    wxMessageBox("The group could not be written.", "Export", wxOK | wxICON_WARNING, this);
}

// ---- the frame's menu item

void kest_mw::edit_scripts() {
  // The dialog gets a copy of the engine's rules, so Cancel discards every change made in it,
  // including imports and group switches.
  kest_scripts_dialog dialog(this, scripting_->engine().rules(), settings().command_stacking);
  if (dialog.ShowModal() != wxID_OK) return;
  // The rules and the separator are applied only when OK closes the dialog.
  scripting_->set_rules(dialog.rules());
  prefs_.set_command_stacking(dialog.separator());
}

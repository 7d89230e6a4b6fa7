// The player's scripts in a real frame on a real connection: a trigger
// answers the server, an alias and a key send what they stand for, a
// highlight is drawn in its colour, a script's error is told in the main
// window, and a character's scripts come from their own file at login.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/kest_scripts_dialog.h"
#include "gui/frame_fixture.h"
#include "scripting/script_file.h"

namespace {

class scripting_test : public frame_test {
 protected:
  void with_rules(script_set rules) { frame->scripting().set_rules(std::move(rules)); }
};

TEST_F(scripting_test, ATriggerAnswersTheServerAndAnAliasExpands) {
  connect();
  log_in("Aldric");
  script_set s;
  // The regex's one capture group fills $1, so "The orc attacks you!" makes the trigger send "kill
  // orc".
  s.triggers.push_back({.pattern = "^The (\\w+) attacks you", .kind = match_kind::regex, .commands = "kill $1"});
  // A script that writes to the main window while its line is on the way
  // there: the gag still holds.
  s.triggers.push_back({.pattern = "advert", .kind = match_kind::word, .gag = true,
                        .script = "echo('an advert was hidden', 'green')"});
  // Marked as a prompt, this trigger is tried on the text that arrives without a line end; the ^
  // and $ anchors need the whole "<42hp> ", and $1 becomes 42, giving "hp was 42".
  s.triggers.push_back({.pattern = "^<([0-9]+)hp> $", .kind = match_kind::regex, .prompt = true,
                        .commands = "hp was $1"});
  // The alias kk turns "kk rat" into two lines to send, kill rat and kick rat, with $1 taken from
  // the word after it.
  s.aliases.push_back({"", "kk", false, "kill $1\nkick $1", "", true});
  with_rules(s);

  // One send carries every case in order: the attack line, the gagged advert line, an ordinary
  // line and a prompt with no line end after it.
  server.send("The orc attacks you!\nBuy now: advert\nafter\n<42hp> ");
  ASSERT_TRUE(pump_until([&] { return shown().find("<42hp> ") != std::string::npos; })) << shown();
  // Both answers reach the server in the order their lines came: the attack's first, then the
  // prompt's.
  EXPECT_EQ(received(), "kill orc\nhp was 42\n");
  ASSERT_TRUE(pump_until([&] { return shown().find("an advert was hidden") != std::string::npos; })) << shown();
  EXPECT_EQ(shown().find("Buy now"), std::string::npos) << "a gagged line is never drawn";
  EXPECT_NE(shown().find("after"), std::string::npos);

  frame->process_command("kk rat", true);
  EXPECT_EQ(received(), "kill rat\nkick rat\n");
}

TEST_F(scripting_test, CommandStackingWaitsForItsSeparator) {
  connect();
  log_in("Aldric");
  // With no separator set, the semicolon stays part of the line; after set_command_stacking(';')
  // the same text goes out as two commands.
  frame->process_command("n;e", false);
  EXPECT_EQ(received(), "n;e\n");
  prefs.set_command_stacking(';');
  frame->process_command("n;e", false);
  EXPECT_EQ(received(), "n\ne\n");
}

TEST_F(scripting_test, ABoundKeySendsItsCommandsAndOthersKeepTheirMeaning) {
  connect();
  log_in("Aldric");
  script_set s;
  s.keys.push_back({.key = "Ctrl+K", .commands = "cast heal"});
  s.keys.push_back({.key = "KP_8", .commands = "climb"});
  with_rules(s);
  // Builds a key-down event with only its code and the Control flag set and hands it to the input
  // window's take_key, with no real keyboard involved.
  auto press = [&](int code, bool control) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.m_controlDown = control;
    frame->input()->take_key(key);
  };
  press('K', true);
  press(WXK_NUMPAD8, false);
  press(WXK_NUMPAD_DOWN, false);  // not bound: the keypad still walks
  // Ctrl+K and keypad 8 send their bound commands; keypad Down, which has no binding, still sends
  // south.
  EXPECT_EQ(received(), "cast heal\nclimb\nsouth\n");
}

TEST_F(scripting_test, AScriptErrorIsToldInTheMainWindowWithItsLine) {
  connect();
  log_in("Aldric");
  script_set s;
  // x holds a number on the script's second line, so indexing it fails and the message names
  // "ping:2".
  s.triggers.push_back({.pattern = "ping", .script = "local x = 1\nreturn x.y"});
  // An endless loop; the wait below needs a "ran too long" notice, so the frame must stop the
  // script and carry on.
  s.triggers.push_back({.pattern = "loop", .script = "while true do end"});
  with_rules(s);
  server.send("ping\nloop\n");
  // The loop's notice comes from the later line, so once it is shown the earlier ping error has
  // been shown too.
  ASSERT_TRUE(pump_until([&] { return shown().find("ran too long") != std::string::npos; })) << shown();
  EXPECT_NE(shown().find("Script error in trigger ping:2: attempt to index a number value"), std::string::npos)
      << shown();
  // The client goes on.
  server_caught_up();
}

TEST_F(scripting_test, AHighlightIsDrawnInItsColour) {
  connect();
  log_in("Aldric");
  // The same look of 0x33 with the bright flag is listed as bright yellow by the dialog test, and
  // this is the colour counted.
  const wxColour bright_yellow(0xFF, 0xFF, 0x55);
  auto yellow = [&] { return count_pixels(frame->main_window()->text->back_buffer(), bright_yellow); };
  server.send("You find HHHHMMMM gold here.\n");
  server_caught_up();
  // The line is drawn once before any highlight exists, and no frame is left waiting, so a count
  // of zero shows the text has no yellow of its own.
  ASSERT_TRUE(pump_until([&] { return !frame->main_window()->text->frame_waiting(); }));
  EXPECT_EQ(yellow(), 0);
  script_set s;
  s.highlights.push_back({.pattern = "HHHHMMMM", .look = {0x33, true, false}});
  with_rules(s);
  server.send("You find HHHHMMMM gold here.\n");
  server_caught_up();
  EXPECT_TRUE(pump_until([&] { return yellow() > 20; })) << yellow();
}

TEST_F(scripting_test, ACharactersScriptsComeFromTheirFileAndADamagedOneIsSetAside) {
  // mkdtemp replaces the XXXXXX with a unique name and creates the folder; the array is writable
  // because it is edited in place.
  char pattern[] = "/tmp/scripts-gui-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  script_set s;
  s.triggers.push_back({.pattern = "hungry", .commands = "eat"});
  ASSERT_TRUE(save_script_file(script_file_path(dir, "Aldric"), s));
  // Brenna's file holds text that is no script file, for the damaged-file case at the end.
  std::ofstream(script_file_path(dir, "Brenna")) << "garbage";
  connect();
  // The folder is set after connecting and before login, so Aldric's file is read when he logs in.
  frame->use_loaded_preferences(dir);
  log_in("Aldric");
  server.send("You are hungry.\n");
  server_caught_up();
  EXPECT_EQ(received(), "eat\n");

  // Rules changed here are saved with the settings.
  s.triggers[0].commands = "eat bread";
  with_rules(s);
  // periodic_save writes the changed rules to Aldric's file, which load_script_file then reads
  // back.
  frame->periodic_save();
  std::vector<std::string> notices;
  EXPECT_EQ(load_script_file(script_file_path(dir, "Aldric"), notices).triggers[0].commands, "eat bread");

  // Switching to Brenna loads her damaged file; it is moved aside under a .bad suffix and the
  // notice names that path.
  server.send(";slogin;Brenna;elogin;");
  ASSERT_TRUE(pump_until([&] { return shown().find(".bad") != std::string::npos; })) << shown();
  EXPECT_TRUE(std::filesystem::exists(script_file_path(dir, "Brenna") + ".bad"));
  // The frame stops using the folder before the folder is removed.
  frame->use_loaded_preferences("");
  std::filesystem::remove_all(dir);
}

// The dialog is made with no parent and ';' as the separator, which joins an alias's lines in its
// row.
TEST(scripts_dialog, ListsRulesByGroupAndSwitchesGroups) {
  script_set s;
  s.triggers.push_back({.group = "combat", .pattern = "attacks you", .commands = "flee", .gag = true});
  s.aliases.push_back({"", "kk", false, "kill $1\nkick $1", "", true});
  s.timers.push_back({.group = "idle", .name = "save", .seconds = 300, .commands = "save"});
  s.keys.push_back({.group = "combat", .key = "Ctrl+F5", .commands = "cast heal"});
  auto* dialog = new kest_scripts_dialog(nullptr, s, ';');
  // Each row shows group, kind, name or pattern and a summary; the ungrouped alias comes first and
  // each group's rows follow together.
  EXPECT_EQ(dialog->rows(), (std::vector<std::string>{" | Alias | kk | kill $1;kick $1",
                                                       "combat | Trigger | attacks you | gag; flee; ",
                                                       "combat | Key | Ctrl+F5 | cast heal",
                                                       "idle | Timer | save | every 300 s: save"}));
  EXPECT_EQ(dialog->separator(), ';');
  // Row 1 is the combat trigger; flipping its group turns the whole combat group off, so the key
  // row in that group is marked off too.
  dialog->flip_group_of_row(1);
  EXPECT_TRUE(dialog->rules().groups_off.contains("combat"));
  EXPECT_EQ(dialog->rows()[2], "combat (off) | Key | Ctrl+F5 | cast heal");
  any_rule h;
  h.kind = rule_kind::highlight;
  h.highlight = {.group = "", .pattern = "gold", .look = {0x33, true, false}};
  // The new highlight has no group, so it lands at row 1, after the alias and before the combat
  // rows.
  dialog->put_rule(h);
  EXPECT_EQ(dialog->rows()[1], " | Highlight | gold | bright yellow");
  // Deleting row 0 removes the only alias.
  dialog->delete_row(0);
  EXPECT_TRUE(dialog->rules().aliases.empty());
  dialog->Destroy();
}

TEST(scripts_dialog, TheEditorGivesItsRuleBackAndTestsASampleLine) {
  any_rule r;
  r.kind = rule_kind::trigger;
  r.trigger = {.group = "combat", .pattern = "(\\w+) attacks you", .kind = match_kind::regex,
               .commands = "kill $1", .span = highlight_span::line, .look = {0x31, true, false}};
  // The editor is filled from r; result hands back the rule it holds, or false with the reason in
  // problem.
  auto* editor = new kest_rule_editor(nullptr, r);
  any_rule back;
  std::string problem;
  ASSERT_TRUE(editor->result(back, problem)) << problem;
  EXPECT_EQ(back.trigger, r.trigger);
  editor->set_sample("An orc attacks you!");
  // The sample result gives the matched text, the line colour from look 0x31, and the command with
  // $1 filled in.
  EXPECT_EQ(editor->test_result(),
            "trigger \"(\\w+) attacks you\" matches \"orc attacks you\": colour the line bright red; send \"kill orc\";");
  editor->set_sample("Nothing here");
  EXPECT_EQ(editor->test_result(), "No match.");
  // Every field is reached from the keyboard.
  int fields = 0;
  // Labels are skipped; every other child must accept keyboard focus, and there must be more than
  // ten of them.
  for (wxWindow* child : editor->GetChildren()) {
    if (dynamic_cast<wxStaticText*>(child)) continue;
    ++fields;
    EXPECT_TRUE(child->AcceptsFocusFromKeyboard()) << child->GetClassInfo()->GetClassName();
  }
  EXPECT_GT(fields, 10);
  editor->Destroy();
}

}  // namespace

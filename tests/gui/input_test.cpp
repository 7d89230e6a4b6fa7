// The input line on the real main frame: keys come from the X server through
// wxUIActionSimulator, lines go to a real TCP server on 127.0.0.1.
#include <wx/clipbrd.h>
#include <wx/uiaction.h>

#include "gui/frame_fixture.h"
#include "gui/test_hosts.h"
#include "input/kest_input_window.h"

namespace {

// Drives the main frame's input line with keys from one simulator; keys reach the editor through
// the event loop, so every check on the editor waits with pump_until instead of reading it at
// once.
class input_fixture : public frame_test {
 protected:
  // Connected, with the keyboard on the editor.
  void start() {
    // Connects first, then puts keyboard focus on the editor; editor starts null and every test
    // uses it only after start().
    connect();
    keyboard_on_input(sim, editor);
  }
  // One key press with modifiers, none by default, so key(WXK_UP) is a plain Up and key('k',
  // wxMOD_CONTROL) is Control K.
  void key(int code, int modifiers = wxMOD_NONE) { sim.Char(code, modifiers); }
  // Types the text a character at a time; a trailing '\r' presses Return, which is how the tests
  // send a line.
  void type(const char* text) { sim.Text(text); }
  // Types a line and waits for the server to receive it: everything the
  // client sent before it arrives first, so a test can tell "nothing else".
  std::string sent_before_marker() {
    // The marker is typed after everything else, so it reaches the server last; note it also
    // enters the history like any sent line.
    type("marker\r");
    std::string got;
    pump_until([&] {
      // Each poll appends whatever the server has received so far.
      got += server.receive_available(5);
      // 7 is the length of "marker\n"; the wait ends only when the received text ends with it, so
      // earlier lines that arrive late are still collected.
      return got.size() >= 7 && got.compare(got.size() - 7, 7, "marker\n") == 0;
    }, 5000);
    // On a timeout this fails and prints everything received.
    EXPECT_GE(got.size(), 7u) << got;
    // Strips the marker line, so "" means the client sent nothing else; without the marker the
    // whole text is returned so the comparison shows it.
    return got.size() >= 7 ? got.substr(0, got.size() - 7) : got;
  }
  // Whole-text comparison, not a prefix or substring.
  bool shows(const char* text) { return editor->GetValue() == text; }
  void fill_main_window() {
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "scrollback line " + std::to_string(i) + "\n";
    server.send(lines);
    // Waiting for the last one means all of them are in the main window before any scrolling is
    // tried.
    ASSERT_TRUE(pump_until([&] { return shown().find("scrollback line 199") != std::string::npos; }));
  }

  // Key presses and text from the simulator go to whichever window has keyboard focus.
  wxUIActionSimulator sim;
  kest_line_edit* editor = nullptr;
};

using InputLine = input_fixture;

}  // namespace

TEST_F(InputLine, HistoryThroughTheKeys) {
  start();
  type("abc");
  // Down on a line not yet sent empties the editor but keeps the line, so the next Up brings it
  // back.
  key(WXK_DOWN);
  ASSERT_TRUE(pump_until([&] { return shows(""); }));
  key(WXK_UP);
  ASSERT_TRUE(pump_until([&] { return shows("abc"); })) << "Down kept the line being typed";
  // Control K empties the editor without sending, so the Up below starts from the stored history.
  key('k', wxMOD_CONTROL);
  key(WXK_UP);
  // The history already holds "connect" from start-up; the listing below numbers it 3.
  ASSERT_TRUE(pump_until([&] { return shows("connect"); })) << "the first Up after start-up";
  key(WXK_UP);
  type("!");
  // Up at the oldest entry stays there, so "!" is appended to "connect" rather than to an empty
  // line.
  ASSERT_TRUE(pump_until([&] { return shows("connect!"); })) << "a second Up has nothing older";

  key('k', wxMOD_CONTROL);
  type("abc\r");
  type("abc\r");
  type("//history\r");
  // The //history line is handled by the client and does not reach the server.
  EXPECT_EQ(sent_before_marker(), "abc\nabc\n");
  // Entries are numbered from the newest, 1, which is //history itself; the repeated "abc" takes
  // only number 2.
  EXPECT_NE(shown().find("\nRecent Command History:\n 3 - connect\n 2 - abc\n 1 - //history\n"), std::string::npos)
      << "the same line twice is stored once:" << shown();
}

TEST_F(InputLine, PasswordIsNeitherStoredNorShown) {
  start();
  // A prompt followed by the server's bytes that hide input; hidden() changes asynchronously,
  // hence the wait.
  server.send("Password: \xff\xfe\x01");
  ASSERT_TRUE(pump_until([&] { return frame->input()->hidden(); }));
  // Typing is hidden by drawing the text in the background colour.
  EXPECT_EQ(editor->GetForegroundColour(), editor->GetBackgroundColour()) << "typing is invisible";
  type("secret\r");
  // The hidden line is still sent as typed.
  EXPECT_EQ(sent_before_marker(), "secret\n");
  EXPECT_EQ(shown().find("secret"), std::string::npos) << "not echoed";
  key(WXK_UP);
  // Both "secret" and the marker line typed by sent_before_marker were typed while hidden, so
  // neither is stored and Up reaches the start-up "connect".
  ASSERT_TRUE(pump_until([&] { return shows("connect"); })) << "nothing typed while hidden is in the history";
  key('k', wxMOD_CONTROL);
  // These bytes from the server end the hidden state.
  server.send("\xff\xfd\x01");
  ASSERT_TRUE(pump_until([&] { return !frame->input()->hidden(); }));
  EXPECT_NE(editor->GetForegroundColour(), editor->GetBackgroundColour());
  type("look\r");
  key(WXK_UP);
  // Once shown again, sent lines are stored as usual.
  ASSERT_TRUE(pump_until([&] { return shows("look"); }));
}

TEST_F(InputLine, HeldKeypadKeyWalksOnce) {
  start();
  // The X server repeats a held key as further presses before the release.
  int presses = 0;
  // Counts every key-down for keypad Up, repeats included; Skip() lets the editor's own handler
  // still see each one.
  editor->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_NUMPAD_UP) ++presses;
    event.Skip();
  });
  sim.KeyDown(WXK_NUMPAD_UP);
  // Four or more presses prove the key auto-repeated; without repeat the test fails instead of
  // passing trivially.
  ASSERT_TRUE(pump_until([&] { return presses >= 4; }, 5000)) << "no auto-repeat";
  sim.KeyUp(WXK_NUMPAD_UP);
  key(WXK_NUMPAD_LEFT);
  // However many repeats arrived, only one "north" is sent, then "west" for keypad Left after the
  // release.
  EXPECT_EQ(sent_before_marker(), "north\nwest\n");
  // Walking keys put no text in the editor.
  EXPECT_TRUE(shows("")) << "walking keys type nothing";

  prefs.set_keypad_walking(0);
  key(WXK_NUMPAD_UP);
  // With walking off, keypad Up walks the history and recalls "marker", the last line
  // sent_before_marker typed.
  ASSERT_TRUE(pump_until([&] { return shows("marker"); })) << "with walking off the keypad arrows are arrows";
  key('k', wxMOD_CONTROL);
  // Nothing was sent by the keypad Up.
  EXPECT_EQ(sent_before_marker(), "");
}

TEST_F(InputLine, FunctionKeysAreAliasesOnlyAfterLogin) {
  start();
  key(WXK_F5);
  // F5 before log_in sends nothing at all.
  EXPECT_EQ(sent_before_marker(), "") << "before login";
  log_in("Aldric");
  key(WXK_F5, wxMOD_SHIFT);
  key(WXK_F5, wxMOD_CONTROL);
  key(WXK_F12);
  key(WXK_F5, wxMOD_ALT);
  // Shift, Control and plain function keys send sf05, cf05 and f12; Alt+F5 sends nothing.
  EXPECT_EQ(sent_before_marker(), "sf05\ncf05\nf12\n");
  EXPECT_EQ(shown().find("f05"), std::string::npos) << "aliases are not echoed";
}

// Keys that empty the editor, and what each sends.
TEST_F(InputLine, EditorEmptyingKeys) {
  struct row {
    const char* name;
    int code, modifiers;
    const char* sent;
  };
  // Each row starts from "abc" in the editor; sent is what must reach the server, "" meaning
  // nothing. Control C and Control D send the same bytes.
  const row rows[] = {
      {"Control C", 'c', wxMOD_CONTROL, "\x03\n"},
      {"Control D", 'd', wxMOD_CONTROL, "\x03\n"},
      {"Control backslash", '\\', wxMOD_CONTROL, "\x1a\n"},
      {"Control K", 'k', wxMOD_CONTROL, ""},
      {"Escape", WXK_ESCAPE, wxMOD_NONE, ""},
  };
  start();
  for (const row& r : rows) {
    type("abc");
    ASSERT_TRUE(pump_until([&] { return shows("abc"); })) << r.name;
    key(r.code, r.modifiers);
    ASSERT_TRUE(pump_until([&] { return shows(""); })) << r.name;
    EXPECT_EQ(sent_before_marker(), r.sent) << r.name;
  }
}

TEST_F(InputLine, ControlCCopiesASelectionOrClearsTheMainWindowsInsteadOfBreaking) {
  start();
  type("abc");
  ASSERT_TRUE(pump_until([&] { return shows("abc"); }));
  // Selects "ab", the first two characters.
  editor->SetSelection(0, 2);
  key('c', wxMOD_CONTROL);
  // Copying drops the selection and leaves the text as it was.
  ASSERT_TRUE(pump_until([&] { return !editor->HasSelection(); }));
  EXPECT_TRUE(shows("abc"));
  wxTextDataObject copied;
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->GetData(copied));
  wxTheClipboard->Close();
  EXPECT_EQ(copied.GetText(), "ab");
  editor->Clear();
  kest_textctrl* text = frame->main_window()->text;
  // A selection is marked in the main window's text directly while the editor is empty.
  text->store.selection.active = true;
  key('c', wxMOD_CONTROL);
  // Control C clears that selection instead of sending anything.
  ASSERT_TRUE(pump_until([&] { return !text->store.selection.active; }));
  EXPECT_EQ(sent_before_marker(), "") << "no break while something was selected";
}

TEST_F(InputLine, ScrollLockReleasedByOrdinaryKeysUnlessLocking) {
  start();
  fill_main_window();
  kest_main_window* main = frame->main_window();
  // PageUp scrolls back, so the main window stops following new text.
  key(WXK_PAGEUP);
  ASSERT_TRUE(pump_until([&] { return !main->is_following(); }));
  type("q");
  // The same q both releases the scroll and is typed into the editor.
  ASSERT_TRUE(pump_until([&] { return main->is_following(); })) << "any other key unlocks";
  EXPECT_TRUE(shows("q"));

  prefs.set_locking_scrollback_enable(1);
  key(WXK_PAGEUP);
  ASSERT_TRUE(pump_until([&] { return !main->is_following(); }));
  type("w");
  // With locking on, "w" is typed but the scroll stays held.
  ASSERT_TRUE(pump_until([&] { return shows("qw"); }));
  EXPECT_FALSE(main->is_following()) << "a locking scroll stays held";
  // Escape releases the lock; the check below shows that this Escape keeps the line, unlike Escape
  // in EditorEmptyingKeys.
  key(WXK_ESCAPE);
  ASSERT_TRUE(pump_until([&] { return main->is_following(); }));
  EXPECT_TRUE(shows("qw")) << "the Escape that releases the lock keeps the line";

  // Control S holds the scroll and Control Q releases it.
  key('s', wxMOD_CONTROL);
  ASSERT_TRUE(pump_until([&] { return !main->is_following(); }));
  key('q', wxMOD_CONTROL);
  ASSERT_TRUE(pump_until([&] { return main->is_following(); }));
  // Return sends the kept line "qw".
  key(WXK_RETURN);
  EXPECT_EQ(sent_before_marker(), "qw\n");

  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = 120;
  // A positive rotation sent to the editor scrolls the main window back; ProcessEvent handles it
  // at once, so no wait is needed.
  editor->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_FALSE(main->is_following()) << "the wheel over the input line scrolls the main window back";
}

TEST_F(InputLine, PushThroughKeepsTheSentLineSelected) {
  start();
  log_in("Aldric");
  // With push-through on, a sent line stays in the editor selected, so the next typing replaces
  // it.
  prefs.set_cmd_pushthrough(1);
  type("one\r");
  ASSERT_TRUE(pump_until([&] { return editor->GetStringSelection() == "one"; }));
  type("two\r");
  ASSERT_TRUE(pump_until([&] { return editor->GetStringSelection() == "two"; })) << "typing replaced the selection";
  EXPECT_TRUE(shows("two"));
  key(WXK_UP);
  // Up skips "two", still in the editor, and recalls "one".
  ASSERT_TRUE(pump_until([&] { return shows("one"); })) << "Up skips the line just sent";
  key(WXK_RETURN);
  // Return resends "one", which is selected again.
  ASSERT_TRUE(pump_until([&] { return editor->GetStringSelection() == "one"; }));
  key(WXK_LEFT);
  // Left collapses the selection to its start, leaving the caret at 0.
  ASSERT_TRUE(pump_until([&] { return !editor->HasSelection(); }));
  EXPECT_EQ(editor->GetInsertionPoint(), 0);
  key('k', wxMOD_CONTROL);
  // Control K empties the editor without sending: the three sends are the only lines.
  EXPECT_EQ(sent_before_marker(), "one\ntwo\none\n");
}

TEST_F(InputLine, ControlVPastesTheClipboardOnce) {
  start();
  ASSERT_TRUE(wxTheClipboard->Open());
  // The clipboard takes ownership of the data object.
  wxTheClipboard->SetData(new wxTextDataObject("say hello"));
  wxTheClipboard->Close();
  type("x");
  key('v', wxMOD_CONTROL);
  type("!");
  // "xsay hello!" shows the clipboard went in once, at the caret, between the two typed
  // characters.
  ASSERT_TRUE(pump_until([&] { return shows("xsay hello!"); })) << editor->GetValue();
}

// Whether the key-press stage keeps a key from the control, by posting the
// toolkit's own key event to the editor.
TEST_F(InputLine, CaretKeysAtTheEdgesAreSwallowed) {
  struct row {
    const char* text;
    long caret;
    int code;
    bool consumed;
  };
  // Backspace at position 0 or in an empty editor, Left or Home at 0, and Right or End at the end
  // are consumed; the same keys away from the edge go on to the control.
  const row rows[] = {
      {"", 0, WXK_BACK, true},      {"ab", 0, WXK_BACK, true},      {"ab", 2, WXK_BACK, false},
      {"ab", 0, WXK_LEFT, true},    {"ab", 0, WXK_HOME, true},      {"ab", 1, WXK_LEFT, false},
      {"ab", 2, WXK_RIGHT, true},   {"ab", 2, WXK_END, true},       {"ab", 1, WXK_RIGHT, false},
      {"ab", 0, WXK_NUMPAD_HOME, true},
  };
  start();
  // Walking off, so keypad Home in the last row is judged as a caret key and not as a walk.
  prefs.set_keypad_walking(0);
  for (const row& r : rows) {
    // ChangeValue sets the text without sending a text-changed event.
    editor->ChangeValue(r.text);
    editor->SetInsertionPoint(r.caret);
    wxKeyEvent press(wxEVT_KEY_DOWN);
    press.m_keyCode = r.code;
    press.SetEventObject(editor);
    // ProcessEvent returns true when a handler kept the event without skipping it, which consumed
    // is compared against.
    EXPECT_EQ(editor->GetEventHandler()->ProcessEvent(press), r.consumed) << r.text << " " << r.caret << " " << r.code;
  }
  editor->ChangeValue("");
  // A real Backspace in an empty editor, then x: only "x" may show.
  key(WXK_BACK);
  type("x");
  ASSERT_TRUE(pump_until([&] { return shows("x"); })) << "Backspace in an empty editor does nothing";
}

TEST(InputWindow, FramesTheEditor) {
  // A bare frame without the fixture, holding a display and an input window on a recording_host.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "input", wxPoint(0, 0), wxSize(300, 120));
  recording_host host;
  auto* main = new kest_ansi_display(frame, wxID_ANY, *wxNORMAL_FONT, "main window");
  auto* input = new kest_input_window(frame, wxID_ANY, "main input window", host, *main);
  frame->Show();
  struct row {
    int width, height;
    wxRect editor;
  };
  // For 200 x 48 the editor sits 2 pixels in from the sides and 1 from top and bottom, 196 x 46;
  // too small a panel gives size 1, not 0 or less: 4 wide gives width 1, 2 high gives height 1.
  const row rows[] = {{200, 48, wxRect(2, 1, 196, 46)}, {4, 48, wxRect(2, 1, 1, 46)}, {200, 2, wxRect(2, 1, 196, 1)}};
  for (const row& r : rows) {
    input->place_panel(0, 0, r.width, r.height);
    EXPECT_EQ(input->editor->GetRect(), r.editor) << r.width << " x " << r.height;
  }
  input->place_panel(0, 0, 200, 48);
  // The back buffer drawn for 200 x 48: white outer rows and columns, grey at x = 1, white at x =
  // 198 and 199, black inside.
  const wxImage image = input->back_buffer().ConvertToImage();
  auto at = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
  EXPECT_EQ(at(100, 0), *wxWHITE);
  EXPECT_EQ(at(100, 47), *wxWHITE);
  EXPECT_EQ(at(0, 20), *wxWHITE);
  EXPECT_EQ(at(1, 20), wxColour(128, 128, 128));
  EXPECT_EQ(at(198, 20), *wxWHITE);
  EXPECT_EQ(at(199, 20), *wxWHITE);
  EXPECT_EQ(at(100, 20), *wxBLACK);
  input->SetFocus();
  // Focus given to the input window passes to its editor.
  EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == input->editor; }));
  EXPECT_TRUE(destroy_and_wait(frame));
}

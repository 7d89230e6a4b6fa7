// Screen reader mode on the real main frame: keys come from the X server
// through wxUIActionSimulator, server text from a real TCP server on
// 127.0.0.1, and what would be spoken goes to a recorder the frame is
// handed in place of the desktop's speech service.
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "app/menu_ids.h"
#include "display/kest_textctrl.h"
#include "gui/frame_fixture.h"
#include "input/kest_input_window.h"
#include "speech/speech_output.h"

namespace {

using strings = std::vector<std::string>;

class speech_fixture : public frame_test {
 protected:
  // Connected, the recorder in place, the keyboard on the input line.
  void start(bool available = true) {
    open_frame(server.port());
    auto out = std::make_unique<recording_speech_output>(available);
    recorder = out.get();
    frame->use_speech(std::move(out));
    ASSERT_TRUE(pump_until([&] { return frame->session().started(); }));
    ASSERT_TRUE(server.accept_client());
    const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
    ASSERT_EQ(server.receive(ident.size()), ident);
    keyboard_on_input(sim, editor);
  }
  // What was said, without the silences and voice settings between.
  strings spoken() const {
    strings out;
    for (const std::string& e : recorder->log)
      if (e.starts_with("say ") || e.starts_with("interrupt ")) out.push_back(e);
    return out;
  }
  // Presses a key and waits until `entries` were said in all.
  bool press(int code, int modifiers, size_t entries) {
    sim.Char(code, modifiers);
    return pump_until([&] { return spoken().size() >= entries; });
  }
  bool said(const std::string& entry) const {
    return std::find(recorder->log.begin(), recorder->log.end(), entry) != recorder->log.end();
  }
  // Speech on through its key, and the recorder emptied.
  void screen_reader_on() {
    ASSERT_TRUE(press('S', wxMOD_CONTROL | wxMOD_ALT, 1));
    ASSERT_TRUE(frame->speech().active());
    recorder->log.clear();
  }
  // The server's lines so far were spoken (a marker line shows they arrived).
  void caught_up() {
    server_caught_up();
    ASSERT_TRUE(pump_until([&] { return !spoken().empty() && spoken().back().ends_with("#"); }));
  }

  wxUIActionSimulator sim;
  kest_line_edit* editor = nullptr;
  recording_speech_output* recorder = nullptr;
};

using Speech = speech_fixture;

}  // namespace

TEST_F(Speech, ModeKeyWorksBeforeLoginAndLinesAreSpoken) {
  start();
  ASSERT_FALSE(frame->is_logged_in());
  wxMenuBar* bar = frame->GetMenuBar();
  EXPECT_FALSE(bar->IsChecked(id_screen_reader));
  ASSERT_TRUE(press('S', wxMOD_CONTROL | wxMOD_ALT, 1));
  EXPECT_EQ(spoken(), strings{"interrupt Screen reader on"});
  EXPECT_TRUE(bar->IsChecked(id_screen_reader));

  // The login screen, its prompt included, as it arrives.
  server.send("Welcome to Varnholm!\n\nBy what name are you known? ");
  ASSERT_TRUE(pump_until([&] { return spoken().size() >= 3; }));
  EXPECT_EQ(spoken(), (strings{"interrupt Screen reader on", "say Welcome to Varnholm!",
                                    "say By what name are you known?"}));
  // The prompt's line ends with the next text: its head is not said again.
  server.send("\nA bad name.\n");
  ASSERT_TRUE(pump_until([&] { return spoken().size() >= 4; }));
  EXPECT_EQ(spoken().back(), "say A bad name.");

  // Off again: it says so, and nothing more is spoken.
  ASSERT_TRUE(press('S', wxMOD_CONTROL | wxMOD_ALT, 5));
  EXPECT_EQ(spoken().back(), "interrupt Screen reader off");
  EXPECT_FALSE(bar->IsChecked(id_screen_reader));
  server.send("Nobody listens.\n");
  server_caught_up();
  EXPECT_EQ(spoken().size(), 5u) << spoken().back();

  // The menu item does the same as the key.
  wxCommandEvent item(wxEVT_MENU, id_screen_reader);
  frame->GetEventHandler()->ProcessEvent(item);
  EXPECT_TRUE(frame->speech().active());
  EXPECT_TRUE(bar->IsChecked(id_screen_reader));
}

TEST_F(Speech, KeysSilenceSpeech) {
  start();
  screen_reader_on();
  sim.Char('l');
  ASSERT_TRUE(pump_until([&] { return editor->GetValue() == "l"; }));
  EXPECT_EQ(recorder->log, strings{"stop"}) << "the key still types";
  sim.KeyDown(WXK_CONTROL);
  sim.KeyUp(WXK_CONTROL);
  ASSERT_TRUE(pump_until([&] { return recorder->log.size() >= 2; }));
  EXPECT_EQ(recorder->log, (strings{"stop", "stop"}));
}

TEST_F(Speech, ReadOutKeysSpeakThePanels) {
  start();
  log_in("Aldric");
  server.send(";shp;80 100 40 50 90 100;ehp;;sxpp;450 120;expp;;senemyhp;55 a grey wolf;eenemyhp;");
  server.send(";sskystate;110 0 720 12:00 pm;eskystate;;sareaname;Old Town;eareaname;;sdirs;on AB;edirs;");
  server.send(";sgroup;10 20 5 10 7 9 Bera;egroup;");
  server_caught_up();
  screen_reader_on();
  struct row {
    int key;
    const char* spoken;
  };
  const row rows[] = {
      {'H', "interrupt Health 80 of 100, mana 40 of 50, moves 90 of 100"},
      {'X', "interrupt Experience 45 percent"},
      {'E', "interrupt Enemy a grey wolf, 55 percent"},
      {'A', "interrupt Area Old Town. Exits north. Time 12:00 pm."},
      {'G', "interrupt Group: Bera health 10 of 20, mana 5 of 10, moves 7 of 9."},
  };
  for (const row& r : rows) {
    recorder->log.clear();
    ASSERT_TRUE(press(r.key, wxMOD_CONTROL | wxMOD_ALT, 1)) << char(r.key);
    EXPECT_EQ(spoken(), strings{r.spoken});
  }
  // A line of the player's own does the same, for a key binding, and
  // never reaches the server.
  recorder->log.clear();
  sim.Text("//speak health\r");
  ASSERT_TRUE(pump_until([&] { return !spoken().empty(); }));
  EXPECT_EQ(spoken().back(), "interrupt Health 80 of 100, mana 40 of 50, moves 90 of 100");
  EXPECT_EQ(received(), "");
}

TEST_F(Speech, LastLinesAndReviewCursorLeaveTheViewAlone) {
  start();
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "line number " + std::to_string(i) + "\n";
  server.send(lines + "the last word\n");
  server_caught_up();
  screen_reader_on();
  ASSERT_TRUE(press('2', wxMOD_ALT, 1));
  EXPECT_TRUE(spoken().back().starts_with("interrupt the last word\n#server-marker-"));

  kest_textctrl* text = frame->main_window()->text;
  const int view = text->store.view_line;
  // The client's own lines came first; the review starts at the newest.
  auto said_line = [&](int n) {
    const std::string line = text->store.line_text(n);
    return "interrupt " + (line.find_first_not_of(' ') == std::string::npos ? std::string("Blank") : line);
  };
  struct row {
    int key;
    std::string spoken;
  };
  const row rows[] = {
      {WXK_UP, "interrupt the last word"},  // up from the newest line, the marker
      {WXK_UP, "interrupt line number 40"},
      {WXK_RIGHT, "interrupt number"},
      {WXK_RIGHT, "interrupt 40"},
      {WXK_LEFT, "interrupt number"},
      {WXK_HOME, said_line(0)},
      {WXK_UP, "interrupt Top"},
      {WXK_DOWN, said_line(1)},
  };
  for (const row& r : rows) {
    recorder->log.clear();
    ASSERT_TRUE(press(r.key, wxMOD_CONTROL | wxMOD_ALT, 1)) << r.spoken;
    EXPECT_EQ(spoken(), strings{r.spoken});
  }
  recorder->log.clear();
  ASSERT_TRUE(press('C', wxMOD_CONTROL | wxMOD_ALT, 1));
  EXPECT_EQ(spoken(), strings{"interrupt Copied"});
  wxString copied;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) copied = data.GetText();
    wxTheClipboard->Close();
  }
  EXPECT_EQ("interrupt " + copied.utf8_string(), said_line(1));
  EXPECT_EQ(text->store.view_line, view) << "the view stayed where it was";
  EXPECT_TRUE(frame->main_window()->scroll.following());
}

TEST_F(Speech, ChangesOfStateOnRequest) {
  prefs.set_speech_health_below(50);
  prefs.set_speech_fights(1);
  start();
  log_in("Aldric");
  screen_reader_on();
  server.send(";shp;80 100 40 50 90 100;ehp;");
  server.send(";shp;30 100 40 50 90 100;ehp;");
  server.send(";senemyhp;55 a grey wolf;eenemyhp;");
  server.send(";senemyhp;;eenemyhp;");
  caught_up();
  EXPECT_TRUE(said("say Health low: 30 of 100"));
  EXPECT_TRUE(said("say Fight started: a grey wolf"));
  EXPECT_TRUE(said("say Fight over"));
}

TEST_F(Speech, WithoutAServiceOneLineSaysSo) {
  start(false);
  ASSERT_TRUE(press('S', wxMOD_CONTROL | wxMOD_ALT, 0));
  ASSERT_TRUE(pump_until([&] { return shown().find("no speech service") != std::string::npos; }));
  sim.Char('S', wxMOD_CONTROL | wxMOD_ALT);
  ASSERT_TRUE(pump_until([&] { return !frame->speech().active(); }));
  sim.Char('S', wxMOD_CONTROL | wxMOD_ALT);
  ASSERT_TRUE(pump_until([&] { return frame->speech().active(); }));
  server_caught_up();
  const std::string text = shown();
  EXPECT_EQ(text.find("no speech service"), text.rfind("no speech service")) << "said once";
  EXPECT_TRUE(spoken().empty());
}

// Sound and votes in the running frame: the output behind "Enable Sounds",
// the "sound" tag fetching the demo world's effects over HTTP, the wall bump
// and the click, the exit with a download running, the "&Vote" menu and the
// voting reminder.
#include <unistd.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/menu_ids.h"
#include "audio/audio_mixer.h"
#include "audio/sound_registry.h"
#include "automap/kest_automap.h"
#include "buttons/click_sink.h"
#include "gui/frame_fixture.h"
#include "http_test_server.h"
#include "support/child_process.h"
#include "web/vote_menu.h"

namespace fs = std::filesystem;

namespace {

// The demo world server as its own process; only its web site is used here.
class demo_web_site {
 public:
  demo_web_site() {
    // "listening on ..." then "web site at http://127.0.0.1:PORT".
    const std::string prefix = "web site at ";
    const std::string line = process_.line_starting(prefix);
    if (!line.empty()) url_ = line.substr(prefix.size());
  }
  ~demo_web_site() { process_.terminate(); }
  const std::string& url() const { return url_; }

 private:
  child_process process_{{VARNHOLM_DEMO_SERVER, "--port", "0"}};
  std::string url_;
};

std::vector<std::string> opened;
void record_url(const std::string& url) { opened.push_back(url); }

void click(kest_mw* frame, int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(e);
}

// The labels of the "&Vote" menu's items in order; separators as "-".
std::vector<std::string> vote_menu_labels(kest_mw* frame) {
  std::vector<std::string> out;
  wxMenuBar* bar = frame->GetMenuBar();
  const int at = bar->FindMenu("&Vote");
  if (at == wxNOT_FOUND) return out;
  for (const wxMenuItem* item : bar->GetMenu(size_t(at))->GetMenuItems())
    out.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  return out;
}

class sound_frame : public frame_test {
 protected:
  void SetUp() override {
    frame_test::SetUp();
    dir = fs::temp_directory_path() /
          ("varnholm-sound-frame-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // In the child process of a death test: the frame opens with sounds on
  // while the only device is a card that does not exist (and no JACK server
  // to fall back on).
  void open_frame_without_a_card() {
    const std::string config = (dir / "asound-no-card.conf").string();
    std::ofstream(config) << "pcm.!default { type hw card 99 }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("JACK_DEFAULT_SERVER", "varnholm-test-no-such-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    prefs.system_audio_enable = 1;
    open_frame(refused_port());
  }
  void TearDown() override {
    frame_test::TearDown();
    fs::remove_all(dir);
  }
  const sound_entry* entry(const std::string& path) {
    sound_registry* pack = frame->sound().sound_pack();
    return pack ? pack->find_entry(path) : nullptr;
  }
  sound_state state(const std::string& path) {
    const sound_entry* e = entry(path);
    return e ? e->state.load() : sound_state::fresh;
  }
  // Sources stay in the mixer's list instead of playing out, so a test can
  // count what the frame made sound.
  void hold_sources() {
    frame->sound().mixer().run_without_output();
    prefs.system_audio_enable = 1;
  }
  // Server text as a marker: everything the server sent before it has been
  // handled once it shows.
  void wait_for_text(const std::string& marker) {
    server.send(marker + "\n");
    ASSERT_TRUE(pump_until([&] { return shown().find(marker) != std::string::npos; }));
  }

  fs::path dir;
};

TEST_F(sound_frame, EnableSoundsOpensAndClosesTheOutput) {
  // The switch is on at start-up: the output opens with the frame.
  prefs.system_audio_enable = 1;
  open_frame(refused_port());
  wxMenuBar* bar = frame->GetMenuBar();
  EXPECT_TRUE(frame->sound().mixer().running());
  EXPECT_TRUE(bar->IsChecked(id_sounds));

  click(frame, id_sounds);
  EXPECT_FALSE(frame->sound().mixer().running());
  EXPECT_EQ(prefs.system_audio_enable, 0);
  EXPECT_FALSE(bar->IsChecked(id_sounds));

  click(frame, id_sounds);
  EXPECT_TRUE(frame->sound().mixer().running());
  EXPECT_EQ(prefs.system_audio_enable, 1);
  EXPECT_TRUE(bar->IsChecked(id_sounds));
  // A real stream: the callback runs.
  EXPECT_TRUE(pump_until([&] { return !frame->sound().mixer().start_pending(); }));
}

// A start that fails leaves the switch off and the item unticked. The audio
// library reads its device list once per process, so this runs in a fresh
// one whose only device is a card that does not exist.
TEST_F(sound_frame, FailedStartTurnsTheSwitchOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        open_frame_without_a_card();
        const bool ok = !frame->sound().mixer().running() && prefs.system_audio_enable == 0 &&
                        !frame->GetMenuBar()->IsChecked(id_sounds);
        // Switching on again fails the same way.
        click(frame, id_sounds);
        const bool again = !frame->sound().mixer().running() && prefs.system_audio_enable == 0 &&
                           !frame->GetMenuBar()->IsChecked(id_sounds);
        _exit(ok && again ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The player is told why the switch went off, once: at start-up, and not
// again when switching on fails for the same reason.
TEST_F(sound_frame, FailedStartSaysWhyOnceInTheMainWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        open_frame_without_a_card();
        auto notices = [&] {
          const std::string text = shown();
          int n = 0;
          for (size_t at = text.find("could not be opened ("); at != std::string::npos;
               at = text.find("could not be opened (", at + 1))
            ++n;
          return n;
        };
        const int at_start = notices();
        click(frame, id_sounds);
        const int after_click = notices();
        const bool unticked = !frame->GetMenuBar()->IsChecked(id_sounds);
        std::fprintf(stderr, "notices %d %d\n%s", at_start, after_click, shown().c_str());
        _exit(at_start == 1 && after_click == 1 && unticked ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(sound_frame, MissingSoundIsFetchedFromTheDemoWebSiteAndPlaysNextTime) {
  demo_web_site web;
  ASSERT_FALSE(web.url().empty()) << "the demo server did not start";
  scoped_env site("VARNHOLM_WEB", web.url());
  connect();
  frame->use_loaded_preferences(dir.string());

  // Sounds off: the tag is ignored, not even the pack is opened.
  server.send(";ssound;door;esound;");
  wait_for_text("marker one");
  EXPECT_EQ(frame->sound().sound_pack(), nullptr);

  hold_sources();
  server.send(";ssound;door;esound;");
  ASSERT_TRUE(pump_until([&] { return state("soundpack/door.ogg") == sound_state::fetched; }, 10000))
      << int(state("soundpack/door.ogg"));
  // The request that started the download was silent.
  EXPECT_EQ(frame->sound().mixer().active_count(), 0u);
  EXPECT_GT(fs::file_size(dir / "soundpack/door.ogg"), 0u);

  server.send(";ssound;door;esound;");
  ASSERT_TRUE(pump_until([&] { return frame->sound().mixer().active_count() == 1; }));
  EXPECT_EQ(state("soundpack/door.ogg"), sound_state::loaded);

  // A folder in the name is a folder in the pack; "//soundtest" plays the
  // same way.
  server.send(";ssound;town/bell 1 preload;esound;");
  ASSERT_TRUE(pump_until([&] { return state("soundpack/town/bell.ogg") == sound_state::fetched; }, 10000));
  // The file is decoded off the window's thread and plays once handed over.
  frame->process_command("//soundtest town/bell", true);
  ASSERT_TRUE(pump_until([&] { return frame->sound().mixer().active_count() == 2; }));
  EXPECT_EQ(state("soundpack/town/bell.ogg"), sound_state::loaded);

  // A name the server has no file for: the site answers 404, nothing is
  // written and the sound stays silent.
  server.send(";ssound;no_such_effect;esound;");
  ASSERT_TRUE(pump_until([&] { return state("soundpack/no_such_effect.ogg") == sound_state::unusable; }, 10000));
  EXPECT_FALSE(fs::exists(dir / "soundpack/no_such_effect.ogg"));
}

TEST_F(sound_frame, WallBumpAndClickMakeSoundOnlyWhileTheOutputRuns) {
  connect();
  // Stopped output: the sources are dropped at once.
  server.send(";swalkfail;3;ewalkfail;");
  wait_for_text("marker one");
  frame->sound().clicks().play_click();
  EXPECT_EQ(frame->sound().mixer().active_count(), 0u);

  hold_sources();
  frame->sound().clicks().play_click();
  EXPECT_EQ(frame->sound().mixer().active_count(), 1u);
  // After the first jolt has settled the next bump is taken.
  ASSERT_TRUE(pump_until([&] { return !frame->map().automap()->model.animating(); }));
  server.send(";swalkfail;0;ewalkfail;");
  ASSERT_TRUE(pump_until([&] { return frame->sound().mixer().active_count() == 2; }));
}

TEST_F(sound_frame, ExitWithADownloadRunningLeavesNoFile) {
  http_test_server site;
  http_test_server::response stalled;
  stalled.body = std::string(200000, 'x');
  stalled.stall = true;
  site.set("/soundpack/door.ogg", stalled);
  scoped_env web("VARNHOLM_WEB", site.base_url());
  connect();
  frame->use_loaded_preferences(dir.string());
  hold_sources();
  server.send(";ssound;door;esound;");
  // The transfer is under way once part of the body sits in its temporary file.
  auto partial = [&] {
    if (!fs::exists(dir / "soundpack")) return false;
    for (const auto& f : fs::directory_iterator(dir / "soundpack"))
      if (f.is_regular_file() && f.file_size() > 0) return true;
    return false;
  };
  ASSERT_TRUE(pump_until(partial, 10000));

  wxWeakRef<kest_mw> ref(frame);
  frame->request_exit();
  ASSERT_TRUE(pump_until([&] { return !ref; }, 10000));
  frame = nullptr;
  for (const auto& f : fs::directory_iterator(dir / "soundpack")) ADD_FAILURE() << f.path();
}

// The frame destroyed outright (no exit sequence) while the site holds a
// response open: the download worker ends with the frame, nothing it could
// still post to is gone before it, and no file is left behind.
TEST_F(sound_frame, DestroyingTheFrameWithADownloadInFlightEndsCleanly) {
  http_test_server site;
  http_test_server::response held;
  held.body = std::string(200000, 'x');
  held.gated = true;
  site.set("/soundpack/door.ogg", held);
  scoped_env web("VARNHOLM_WEB", site.base_url());
  connect();
  frame->use_loaded_preferences(dir.string());
  hold_sources();
  server.send(";ssound;door;esound;");
  ASSERT_TRUE(pump_until([&] { return site.request_count("/soundpack/door.ogg") == 1; }, 10000));

  wxWeakRef<kest_mw> ref(frame);
  frame->Destroy();
  ASSERT_TRUE(pump_until([&] { return !ref; }, 10000));
  frame = nullptr;
  EXPECT_EQ(main_frame, nullptr);
  // The answer comes after the frame has gone: no one takes it.
  site.release();
  if (fs::exists(dir / "soundpack"))
    for (const auto& f : fs::directory_iterator(dir / "soundpack")) ADD_FAILURE() << f.path();
}

TEST_F(sound_frame, VotemenuTagsReplaceTheMenuAndItsItemsOpenPages) {
  scoped_value<void (*)(const std::string&)> launcher(browser_launcher, record_url);
  opened.clear();
  connect();
  frame->sound().set_vote_clock([] { return int64_t(1'700'000'000); });
  // A fresh installation: the three built-in sites.
  EXPECT_EQ(vote_menu_labels(frame),
            (std::vector<std::string>{"Vote For All", "-", "Top Mud Sites", "Mud Connector", "Online Games Inn", "-",
                                      "Enable Voting Reminders"}));
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(sound_area::voting_reminders_id));

  // 1 replaces the table, 3 adds an entry; 9, 0 and a label without an
  // address change nothing.
  server.send(";svotemenu1;Demo Vote\nhttp://127.0.0.1:9/vote;evotemenu1;");
  server.send(";svotemenu3;Other Site\nwww.example.org/vote extra;evotemenu3;");
  server.send(";svotemenu9;Nine\nexample.org;evotemenu9;;svotemenu0;Zero\nexample.org;evotemenu0;");
  server.send(";svotemenu2;No Address;evotemenu2;");
  wait_for_text("marker one");
  EXPECT_EQ(vote_menu_labels(frame), (std::vector<std::string>{"Vote For All", "-", "Demo Vote", "Other Site", "-",
                                                                 "Enable Voting Reminders"}));

  click(frame, sound_area::vote_entry_first_id + 2);
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.org/vote"});
  EXPECT_EQ(prefs.last_voting_time, 1'700'000'000);
  opened.clear();
  click(frame, sound_area::vote_for_all_id);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://www.example.org/vote", "http://127.0.0.1:9/vote"}));

  click(frame, sound_area::voting_reminders_id);
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(sound_area::voting_reminders_id));
  EXPECT_EQ(prefs.voting_reminders, 0);
  EXPECT_EQ(prefs.last_voting_reminder_time, 1'700'000'000);
  EXPECT_NE(shown().find("Voting reminders disabled.\n"), std::string::npos);
  click(frame, sound_area::voting_reminders_id);
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(sound_area::voting_reminders_id));
  EXPECT_NE(shown().find("You will now get daily reminders to vote for Varnholm.\n"), std::string::npos);
}

// Server text is ISO-8859-1: a label with a byte above 127 keeps its letter.
TEST_F(sound_frame, LatinOneVoteLabelShowsItsLetters) {
  connect();
  server.send(";svotemenu1;Caf\xe9 Vote\nexample.org/vote;evotemenu1;");
  wait_for_text("marker one");
  EXPECT_EQ(vote_menu_labels(frame),
            (std::vector<std::string>{"Vote For All", "-", "Caf\xc3\xa9 Vote", "-", "Enable Voting Reminders"}));
}

TEST_F(sound_frame, ReminderIsPrintedOnlyWhenItsRulesAllow) {
  connect();
  log_in("Tester");
  frame->process_command("look", true);
  const int64_t start = std::max<int64_t>(frame->session().login_time(), frame->session().last_command_time());
  std::atomic<int64_t> now{start + 100};
  frame->sound().set_vote_clock([&] { return now.load(); });
  const std::string reminder(reminder_text);

  // Less than five minutes after login: a check runs, nothing is printed.
  const int checks = frame->sound().voting_checks();
  ASSERT_TRUE(pump_until([&] { return frame->sound().voting_checks() > checks; }, 10000));
  EXPECT_EQ(shown().find(reminder), std::string::npos);

  // Later, with the player still active: the reminder, once.
  now = start + 400;
  ASSERT_TRUE(pump_until([&] { return shown().find(reminder) != std::string::npos; }, 10000));
  EXPECT_EQ(prefs.last_voting_reminder_time, start + 400);
  const int after = frame->sound().voting_checks();
  ASSERT_TRUE(pump_until([&] { return frame->sound().voting_checks() > after; }, 10000));
  const std::string text = shown();
  EXPECT_EQ(text.find(reminder), text.rfind(reminder)) << "a second reminder within the hour";
}

}  // namespace

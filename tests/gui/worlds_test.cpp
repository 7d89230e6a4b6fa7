// Worlds and characters on the real frame: the Connect dialog's lists and
// checks, and a kept login answering a real server's prompts on 127.0.0.1,
// the password reaching the server and nothing else.
#include <stdlib.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/kest_connect_dialog.h"
#include "app/menu_ids.h"
#include "gui/frame_fixture.h"
#include "gui/window_manager.h"
#include "worlds/character_login.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* password = "s3cret-Pa55";

class worlds_test : public frame_test {
 protected:
  worlds_test() {
    std::string tmpl = (fs::temp_directory_path() / "varnholm-worlds-gui-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    dir = tmpl;
  }
  ~worlds_test() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string worlds_file() const { return (dir / "worlds.xml").string(); }
  // Every file under the folder, whole.
  std::string every_file() const {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }
  // The client's next connection, up to its identification line (which
  // goes out on a tick of the frame).
  void take_client() {
    ASSERT_TRUE(server.accept_client());
    const std::string ident = "_Brack " + frame->session().uuid() + " 0.988-w32-pl1\n";
    std::string got;
    pump_until([&] {
      got += server.receive_available(5);
      return got.size() >= ident.size();
    }, 5000);
    ASSERT_EQ(got, ident);
  }
  // What the client sends once the frame has run for it, `n` bytes.
  std::string answer(size_t n) {
    std::string got;
    pump_until([&] {
      got += server.receive_available(5);
      return got.size() >= n;
    }, 5000);
    return got;
  }
  fs::path dir;
};

world_entry loopback_world(int port) {
  world_entry w;
  w.name = "Here";
  w.host = "127.0.0.1";
  w.port = port;
  return w;
}

}  // namespace

// The dialog starts from the game's server and the demo world, refuses
// what cannot be connected to, and keeps a password only in the store.
TEST_F(worlds_test, DialogListsChecksAndKeepsPasswordsOnlyInTheStore) {
  setenv("VARNHOLM_SERVER", "game.example.net", 1);
  world_store store(worlds_file());
  store.load(default_worlds(game_server_address(), demo_world_port));
  memory_secret_store secrets;
  auto* dialog = new kest_connect_dialog(nullptr, store, secrets);
  ASSERT_EQ(dialog->world_list()->GetCount(), 2u);
  EXPECT_EQ(dialog->world_list()->GetString(0), "Varnholm  (game.example.net:23, Latin-1)");
  EXPECT_EQ(dialog->world_list()->GetString(1), "Demo world  (127.0.0.1:4000, Latin-1)");
  EXPECT_EQ(dialog->chosen_world(), 0);

  struct refused {
    const char* why;
    world_entry w;
    const char* message;
  };
  world_entry no_host = loopback_world(23);
  no_host.host = "";
  world_entry bad_port = loopback_world(70000);
  for (const refused& r : {refused{"empty host", no_host, "needs a host"},
                           refused{"port out of range", bad_port, "1 to 65535"}}) {
    EXPECT_FALSE(dialog->apply_world(-1, r.w)) << r.why;
    EXPECT_NE(dialog->message().Find(r.message), wxNOT_FOUND) << r.why << ": " << dialog->message();
    EXPECT_EQ(store.worlds().size(), 2u) << r.why;
  }
  world_entry mine = loopback_world(4100);
  mine.tls = true;
  mine.charset = world_charset::utf8;
  ASSERT_TRUE(dialog->apply_world(-1, mine));
  EXPECT_EQ(dialog->chosen_world(), 2);
  EXPECT_EQ(dialog->world_list()->GetString(2), "Here  (127.0.0.1:4100, TLS, UTF-8)");

  // No store: the login cannot be kept, and nothing is.
  secrets.set_available(false);
  EXPECT_FALSE(dialog->apply_character(-1, {"Aldric", true}, password));
  EXPECT_NE(dialog->message().Find("No secret store"), wxNOT_FOUND) << dialog->message();
  secrets.set_available(true);
  secrets.set_refusing(true);
  EXPECT_FALSE(dialog->apply_character(-1, {"Aldric", true}, password));
  EXPECT_NE(dialog->message().Find("refused"), wxNOT_FOUND) << dialog->message();
  EXPECT_TRUE(store.worlds()[2].characters.empty());
  secrets.set_refusing(false);
  ASSERT_TRUE(dialog->apply_character(-1, {"Aldric", true}, password)) << dialog->message();
  EXPECT_EQ(dialog->chosen_character(), 0);
  EXPECT_EQ(secrets.entries().at(secret_key{"127.0.0.1", 4100, "Aldric"}), password);
  dialog->Destroy();

  const std::string bytes = every_file();
  EXPECT_NE(bytes.find("<name>Aldric</name>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<auto_login>1</auto_login>"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find(password), std::string::npos) << "the password is never in a file";
  world_store again(worlds_file());
  again.load({});
  EXPECT_EQ(again.worlds(), store.worlds());
}

// With a kept login the client answers the name and the password prompt
// of that connection, once each, and the password shows nowhere.
TEST_F(worlds_test, AutoLoginAnswersThePromptsOnceAndHidesThePassword) {
  open_frame(refused_port());
  ASSERT_TRUE(pump_until([&] { return shown().find("Unable to connect") != std::string::npos; }));
  auto secrets = std::make_unique<memory_secret_store>();
  world_entry world = loopback_world(server.port());
  world.charset = world_charset::utf8;
  ASSERT_EQ(keep_character(*secrets, world, -1, {"Aldric", true}, password), "");
  world_store store(worlds_file());
  store.worlds() = {world};
  ASSERT_TRUE(store.save());
  frame->use_secret_store(std::move(secrets));
  frame->set_worlds_path(worlds_file());

  frame->connect_to_world(world, &world.characters[0]);
  EXPECT_EQ(frame->chosen_charset(), world_charset::utf8);
  EXPECT_EQ(frame->session().charset_for_connection(), text_charset::utf8);
  EXPECT_EQ(frame->session().server().port, server.port());
  take_client();
  server.send("Welcome to the test world.\nBy what name do you wish to be known? ");
  EXPECT_EQ(answer(7), "Aldric\n");
  server.send("Welcome, Aldric.\nPassword: \xff\xfe\x01");
  const std::string given = std::string(password) + "\n";
  EXPECT_EQ(answer(given.size()), given);
  ASSERT_TRUE(pump_until([&] { return frame->input()->hidden(); }));
  // Asked again: answered no more.
  server.send("Wrong password.\nPassword: ");
  server_caught_up();
  EXPECT_EQ(received(), "");
  server.send("\xff\xfd\x01;slogin;Aldric;elogin;");
  ASSERT_TRUE(pump_until([&] { return frame->is_logged_in(); }));
  server.send("What is your name? ");
  server_caught_up();
  EXPECT_EQ(received(), "") << "after the login nothing is answered";

  EXPECT_EQ(shown().find(password), std::string::npos) << "never in the scrollback";
  EXPECT_EQ(every_file().find(password), std::string::npos) << "never in a file of the configuration folder";
  EXPECT_EQ(prefs.config_file_bytes().find(password), std::string::npos) << "never in the settings";
}

// Another world, or a connection the player makes to another port, is
// never answered with this character's login.
TEST_F(worlds_test, OnlyThatWorldsConnectionIsAnswered) {
  open_frame(refused_port());
  ASSERT_TRUE(pump_until([&] { return shown().find("Unable to connect") != std::string::npos; }));
  auto secrets = std::make_unique<memory_secret_store>();
  world_entry elsewhere = loopback_world(refused_port());
  ASSERT_EQ(keep_character(*secrets, elsewhere, -1, {"Aldric", true}, password), "");
  frame->use_secret_store(std::move(secrets));
  frame->connect_to_world(elsewhere, &elsewhere.characters[0]);
  ASSERT_TRUE(pump_until([&] { return !frame->session().connecting(); }));
  frame->session().set_server({"127.0.0.1", server.port(), false});
  frame->process_command("connect", false);
  take_client();
  server.send("By what name do you wish to be known? ");
  server_caught_up();
  EXPECT_EQ(received(), "");
}

// Asked for, the client starts with the Connect dialog instead of
// connecting; cancelled, it stays unconnected.
TEST_F(worlds_test, ConnectDialogAtStartUpInsteadOfConnecting) {
  prefs.set_connect_dialog_at_start(1);
  bool seen = false;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<kest_connect_dialog*>(w); d && d->IsModal()) {
        seen = true;
        EXPECT_EQ(d->world_list()->GetCount(), 2u);
        d->EndModal(wxID_CANCEL);
      }
  });
  closer.Start(20);
  open_frame(server.port());
  ASSERT_TRUE(pump_until([&] { return seen; }, 5000));
  closer.Stop();
  frame->main_tick();
  EXPECT_TRUE(frame->session().started());
  EXPECT_FALSE(frame->session().connecting());
  EXPECT_FALSE(frame->session().connected());
  EXPECT_EQ(shown().find("Connecting..."), std::string::npos);
}

// The dialog is used from the keyboard: the world list has the keys, Down
// picks the next world, Enter connects to it and Escape cancels.
TEST_F(worlds_test, DialogConnectsWithEnterAndCancelsWithEscape) {
  setenv("VARNHOLM_SERVER", "game.example.net", 1);
  world_store store(worlds_file());
  store.worlds() = default_worlds(game_server_address(), demo_world_port);
  memory_secret_store secrets;
  // A desktop's manager gives a new dialog the keyboard.
  window_manager manager;
  ASSERT_TRUE(manager.running());
  struct row {
    int key;
    int result;
  };
  for (const row r : {row{WXK_RETURN, wxID_OK}, row{WXK_ESCAPE, wxID_CANCEL}}) {
    SCOPED_TRACE(r.key);
    kest_connect_dialog dialog(nullptr, store, secrets);
    wxUIActionSimulator sim;
    int ticks = 0;
    bool sent = false;
    wxTimer script;
    // Keys go out only once the dialog has the X server's focus: Down is
    // sent until the selection moves, then the key under test once.
    script.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (++ticks > 200) {  // the keys never arrived
        dialog.EndModal(-1);
        return;
      }
      if (!dialog.IsShownOnScreen() || sent) return;
      if (wxWindow::FindFocus() != dialog.world_list()) {
        dialog.Raise();
        dialog.world_list()->SetFocus();
        return;
      }
      if (dialog.chosen_world() != 1) {
        sim.Char(WXK_DOWN);
        return;
      }
      sim.Char(r.key);
      sent = true;
    });
    script.Start(30);
    const int result = dialog.ShowModal();
    script.Stop();
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(dialog.chosen_world(), 1);
  }
}

// Worlds and characters: the Connect dialog, where it connects to, and the
// login answers of a character who keeps theirs.
#include "app/kest_connect_dialog.h"
#include "app/kest_mw.h"
#include "display/kest_ansi_display.h"
#include "worlds/character_login.h"

// A path given explicitly is used exactly as given; otherwise worlds.xml in the config directory
// is used, or an empty path when there is no config directory.
std::string kest_mw::worlds_path() const {
  if (worlds_path_given_) return worlds_path_;
  return config_dir_.empty() ? std::string() : config_dir_ + "/worlds.xml";
}

// The store is created on first use and reused afterwards.
secret_store& kest_mw::secrets() {
  if (!secrets_) secrets_ = make_desktop_secret_store();
  return *secrets_;
}

void kest_mw::show_connect_dialog() {
  world_store store(worlds_path());
  const std::vector<world_entry> defaults = default_worlds(game_server_address(), demo_world_port);
  // With no file path nothing is read, and the defaults exist only in memory.
  if (store.path().empty()) store.worlds() = defaults;
  else store.load(defaults);
  for (const std::string& notice : store.take_notices()) print_notice("\n" + notice + "\n");
  kest_connect_dialog dialog(this, store, secrets());
  // Returns without connecting when the dialog is cancelled or no world is chosen.
  if (dialog.ShowModal() != wxID_OK || dialog.chosen_world() < 0) return;
  const world_entry& world = store.worlds()[size_t(dialog.chosen_world())];
  const int c = dialog.chosen_character();
  // A negative character index connects without a character, so no login is set.
  connect_to_world(world, c >= 0 ? &world.characters[size_t(c)] : nullptr);
}

void kest_mw::connect_to_world(const world_entry& world, const character_entry* character) {
  if (session_->connected() || session_->connecting()) {
    print_notice("\nYou are already connected to the server; disconnect first to go to another world.\n");
    return;
  }
  session_->set_server(world.address(),
                       world.charset == world_charset::utf8 ? text_charset::utf8 : text_charset::latin1);
  chosen_charset_ = world.charset;
  std::string password;
  std::string problem;
  // The login is filled in only if a character is chosen, auto_login is set, and the password
  // lookup succeeds; otherwise it is cleared and any lookup problem is printed.
  if (character && character->auto_login && login_password(secrets(), world, *character, password, problem)) {
    session_->set_login(character->name, password);
  } else {
    session_->set_login({}, {});
    if (!problem.empty()) print_notice("\n" + problem + "\n");
  }
  // The player chose where to go: whatever was counting down gives way.
  session_->start_connection(nullptr);
}

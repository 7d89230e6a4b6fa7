/*
 * Keeps a character's login split between the world list and the secret store. keep_character
 * checks the entry, then stores, confirms or removes the password, and only then writes the entry
 * into the world. remove_character forgets both the password and the entry, and login_password
 * fetches the password when connecting. Each of the three reaches the store through login_key, so
 * a password follows the world's host and port, not the world's name.
 */
#include "worlds/character_login.h"

secret_key login_key(const world_entry& world, std::string_view character) {
  return {world.host, world.port, std::string(character)};
}

std::string keep_character(secret_store& secrets, world_entry& world, int index, const character_entry& wanted,
                           std::string_view password) {
  if (std::string problem = character_problem(wanted.name); !problem.empty()) return problem;
  // An index outside the list, such as -1, adds a new character instead of replacing one.
  const bool replacing = index >= 0 && size_t(index) < world.characters.size();
  // Names must be unique within the world; the entry being replaced is skipped, so keeping its own
  // name passes.
  for (size_t i = 0; i < world.characters.size(); ++i)
    if (int(i) != index && world.characters[i].name == wanted.name)
      return "This world already has a character named " + wanted.name + ".";
  const std::string old_name = replacing ? world.characters[size_t(index)].name : std::string();
  const bool renamed = replacing && old_name != wanted.name;
  if (wanted.auto_login) {
    if (!secrets.available())
      return "No secret store is available on this desktop, so the password cannot be kept and the client "
             "cannot log in by itself.";
    const secret_key key = login_key(world, wanted.name);
    // An empty password stores nothing and succeeds only if one is already kept under the new
    // name, so a renamed auto-login character needs its password given again.
    if (password.empty()) {
      std::string kept;
      const secret_result found = secrets.lookup(key, kept);
      if (found.status == secret_status::not_found) return "Give the password to keep for " + wanted.name + ".";
      if (!found.ok()) return found.message;
    } else if (const secret_result stored = secrets.store(key, password); !stored.ok()) {
      return stored.message.empty() ? "The secret store did not keep the password." : stored.message;
    }
  } else if (secrets.available()) {
    secrets.remove(login_key(world, wanted.name));
  }
  // This runs only after every failing check has returned, so a refused store leaves both the old
  // password and the world unchanged; the old key is dropped only on a rename.
  if (renamed && secrets.available()) secrets.remove(login_key(world, old_name));
  if (replacing) world.characters[size_t(index)] = wanted;
  else world.characters.push_back(wanted);
  return {};
}

void remove_character(secret_store& secrets, world_entry& world, int index) {
  if (index < 0 || size_t(index) >= world.characters.size()) return;
  if (secrets.available()) secrets.remove(login_key(world, world.characters[size_t(index)].name));
  world.characters.erase(world.characters.begin() + index);
}

bool login_password(secret_store& secrets, const world_entry& world, const character_entry& character,
                    std::string& password, std::string& message) {
  if (!secrets.available()) {
    message = "No secret store is available on this desktop: log in by hand.";
    return false;
  }
  const secret_result found = secrets.lookup(login_key(world, character.name), password);
  if (found.ok()) return true;
  message = found.status == secret_status::not_found
                ? "No password is kept for " + character.name + " on this world: log in by hand."
                : found.message;
  return false;
}

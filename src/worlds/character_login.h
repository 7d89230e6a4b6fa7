// A character's kept login: the name (and whether the client logs in by
// itself) in the world list, the password only in the secret store.
#pragma once

#include <string>
#include <string_view>

#include "worlds/secret_store.h"
#include "worlds/world_list.h"

secret_key login_key(const world_entry& world, std::string_view character);

// Adds the character to the world (index -1) or replaces the one at
// `index`, keeping or forgetting its password as `wanted.auto_login`
// says. An empty password keeps the one already kept under the same name.
// Empty on success; otherwise what the player is told, and the world is
// unchanged.
std::string keep_character(secret_store& secrets, world_entry& world, int index, const character_entry& wanted,
                           std::string_view password);
// Removes the character and forgets its password.
void remove_character(secret_store& secrets, world_entry& world, int index);

// The password to log the character in with: true with `password` set;
// false with `message` for the player (nothing kept, no store, refused).
bool login_password(secret_store& secrets, const world_entry& world, const character_entry& character,
                    std::string& password, std::string& message);

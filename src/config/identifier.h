// The installation identifier the client presents to the server.
#pragma once

#include <string>

class random_generator;

// "DFLT" and 28 lowercase hexadecimal digits, each the low four bits of one
// draw: the form used until the server assigns an identifier.
std::string generate_identifier(random_generator& rng);

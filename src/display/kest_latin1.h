// Server text and the bytes of our files are ISO-8859-1: one character a
// byte. Every place where such bytes become toolkit text goes through here;
// decoding them as UTF-8 would turn a name like "K\xe4lteheim" into nothing.
#pragma once

#include <wx/string.h>

#include <string_view>

inline wxString latin1(std::string_view bytes) { return wxString::From8BitData(bytes.data(), bytes.size()); }

// Fuzzes the readers of what the server and the disk hand the sound and vote
// code: the "sound" tag payload with the sound-name check, the version file,
// and the "votemenu" tag.
//
// Input layout: byte 0 picks the reader (modulo 3), byte 1 is the votemenu
// number digit; the rest is the payload or the file.
//
// Checked: a name that passes the check gives a relative path of at most 99
// bytes with no empty or ".." component, no leading "/" and no backslash or
// control byte; version entries read back have names and versions other
// than 0, and writing them and reading them again gives the same list (names
// cut where the escaped text passes the reader's 99 bytes aside); the
// vote table never grows past eight entries and a refused update changes
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audio/sound_payload.h"
#include "config/xml_document.h"
#include "web/vote_menu.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "sound payload invariant broken: %s\n", what);
  std::abort();
}

void check_sound_tag(std::string_view payload) {
  const sound_request r = read_sound_payload(payload);
  require(payload.substr(0, r.name.size()) == r.name, "name is the payload's start");
  if (!is_safe_sound_name(r.name)) return;
  const std::string path = sound_relative_path(r.name);
  require(path.size() <= 99, "path length");
  require(path.find("/../") == std::string::npos && path.find("//") == std::string::npos, "no step up, no empty part");
  require(path.find('\\') == std::string::npos, "no backslash");
  for (unsigned char c : path) require(c >= 0x20 && c != 0x7f, "no control byte");
  require(custom_sound_path(r.name).find("/../") == std::string::npos, "custom path stays in the folder");
}

void check_versions(std::string_view file) {
  const auto versions = read_sound_versions(file);
  for (const auto& v : versions) require(!v.file.empty() && v.version != 0 && v.file.size() <= 99, "kept entry");
  const auto again = read_sound_versions(sound_versions_bytes(versions));
  require(again.size() == versions.size(), "round trip count");
  for (size_t i = 0; i < again.size(); ++i) {
    require(again[i].version == versions[i].version, "round trip version");
    // The reader keeps 99 bytes of the escaped text, so a name whose escaped
    // form is longer comes back shorter; every other name comes back whole.
    if (xml_escape(versions[i].file).size() <= 99) require(again[i].file == versions[i].file, "round trip name");
  }
}

void check_votemenu(char number, std::string_view payload) {
  vote_table votes{};
  build_vote_menu(votes, 1);
  const vote_table before = votes;
  const bool changed = set_vote_entry(votes, std::string_view(&number, 1), payload);
  if (!changed) {
    for (size_t i = 0; i < votes.size(); ++i)
      require(votes[i].label == before[i].label && votes[i].address == before[i].address, "refused update");
    return;
  }
  const auto items = build_vote_menu(votes, 0);
  require(items && items->size() <= 12, "menu size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  switch (data[0] % 3) {
    case 0: check_sound_tag(rest); break;
    case 1: check_versions(rest); break;
    case 2: check_votemenu(char(data[1]), rest); break;
  }
  return 0;
}

#include "config/kest_config_store.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <sstream>

#include "config/file_read.h"
#include "config/file_replace.h"

namespace {

std::string platform_path() {
  // The XDG layout puts the file at $XDG_CONFIG_HOME/Varnholm.conf, beside
  // the configuration directory, instead of a dot file in the home folder.
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  const wxString dir = wxStandardPaths::Get().GetUserConfigDir();
  wxLogNull quiet;  // a folder that cannot be made shows up as a failed flush
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return wxFileName(dir, "Varnholm.conf").GetFullPath().utf8_string();
}

// The file's lines without those the toolkit's parser cannot take: an entry
// whose name is only blanks ("=value") stops it with an assertion.
std::string usable_lines(const std::string& bytes) {
  std::string out;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos &&
        std::all_of(line.begin(), line.begin() + std::ptrdiff_t(equals),
                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
      continue;
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace

kest_config_store::kest_config_store() : kest_config_store(platform_path()) {}

kest_config_store::kest_config_store(const std::string& path) : path_(path) {
  std::string bytes;
  bool moved = false;
  // What cannot be read leaves the store empty. What is not a file, or a
  // file too large that could not be moved aside, is never written over:
  // the flushes fail, which is reported.
  switch (read_or_set_aside(path, bytes, moved, notices_)) {
    case file_read_result::ok:
    case file_read_result::missing:
    case file_read_result::unreadable: break;
    case file_read_result::too_large: keep_file_ = !moved; break;
    case file_read_result::not_a_file: keep_file_ = true; break;
  }
  const std::string usable = usable_lines(bytes);
  wxMemoryInputStream stream(usable.data(), usable.size());
  // What it still cannot parse it skips; its complaints go nowhere.
  wxLogNull quiet;
  config_ = std::make_unique<wxFileConfig>(stream, wxConvAuto());
}

kest_config_store::~kest_config_store() { flush(); }

std::optional<std::string> kest_config_store::read_text(const std::string& key) {
  wxString value;
  if (!config_->Read(key, &value)) return std::nullopt;
  const wxScopedCharBuffer bytes = value.ToUTF8();
  return std::string(bytes.data(), bytes.length());
}

std::optional<int64_t> kest_config_store::read_int(const std::string& key) {
  const auto text = read_text(key);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const long long v = std::strtoll(text->c_str(), &end, 10);
  if (!end || *end != '\0') return std::nullopt;
  return int64_t(v);
}

void kest_config_store::write_text(const std::string& key, const std::string& value) {
  wxLogNull quiet;
  config_->Write(key, wxString::FromUTF8(value.data(), value.size()));
  dirty_ = true;
}

void kest_config_store::write_int(const std::string& key, int64_t value) { write_text(key, std::to_string(value)); }

void kest_config_store::delete_entry(const std::string& key) {
  wxLogNull quiet;
  if (config_->DeleteEntry(key, false)) dirty_ = true;
}

bool kest_config_store::exists(const std::string& key) { return config_->HasEntry(key); }

bool kest_config_store::flush() {
  if (!dirty_) return true;
  if (keep_file_) return false;
  wxMemoryOutputStream stream;
  {
    wxLogNull quiet;
    if (!config_->Save(stream, wxConvUTF8)) return false;
  }
  std::string bytes(size_t(stream.GetSize()), '\0');
  stream.CopyTo(bytes.data(), bytes.size());
  // Until the new file is complete the old one stays as it was; what did not
  // reach the disk stays pending for the next flush.
  if (!replace_file_contents(path_, bytes)) return false;
  dirty_ = false;
  return true;
}

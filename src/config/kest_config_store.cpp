#include "config/kest_config_store.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cstdlib>

kest_config_store::kest_config_store() {
  // The XDG layout puts the file at $XDG_CONFIG_HOME/Varnholm.conf, beside
  // the configuration directory, instead of a dot file in the home folder.
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  const wxString dir = wxStandardPaths::Get().GetUserConfigDir();
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  config_ = std::make_unique<wxFileConfig>("Varnholm", "", wxFileName(dir, "Varnholm.conf").GetFullPath(), "",
                                           wxCONFIG_USE_LOCAL_FILE);
}

kest_config_store::~kest_config_store() {
  if (config_) config_->Flush();
}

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
  config_->Write(key, wxString::FromUTF8(value.data(), value.size()));
  config_->Flush();
}

void kest_config_store::write_int(const std::string& key, int64_t value) { write_text(key, std::to_string(value)); }

void kest_config_store::delete_entry(const std::string& key) {
  config_->DeleteEntry(key, false);
  config_->Flush();
}

bool kest_config_store::exists(const std::string& key) { return config_->HasEntry(key); }

#pragma once

#include <wx/app.h>

#include <memory>
#include <optional>

#include "common/environment.h"

class preferences;

class kest_app : public wxApp {
 public:
  // `server`: the address the command line named, connected to first.
  explicit kest_app(std::optional<host_address> server = std::nullopt);
  ~kest_app() override;
  bool OnInit() override;

 private:
  // The player's settings; the frame is handed them and the application
  // outlives it.
  std::unique_ptr<preferences> prefs_;
  std::optional<host_address> server_;
};

#pragma once

#include <wx/app.h>

#include <memory>

class preferences;

class kest_app : public wxApp {
 public:
  kest_app();
  ~kest_app() override;
  bool OnInit() override;

 private:
  // The player's settings; the frame is handed them and the application
  // outlives it.
  std::unique_ptr<preferences> prefs_;
};

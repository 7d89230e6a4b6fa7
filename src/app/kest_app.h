#pragma once

#include <wx/app.h>

class kest_app : public wxApp {
 public:
  bool OnInit() override;
};

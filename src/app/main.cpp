#include "app/kest_app.h"

wxIMPLEMENT_APP(kest_app);

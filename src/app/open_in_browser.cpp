/*
 * Opens the given address, after browser_address, in the default browser; always returns true.
 */
#include <wx/utils.h>

#include "app/kest_mw.h"

bool open_in_browser(std::string_view address) {
  const std::string url = browser_address(address);
  wxLaunchDefaultBrowser(wxString::From8BitData(url.data(), url.size()));
  return true;
}

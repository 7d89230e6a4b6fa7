/*
 * Wraps the address with browser_address and passes it to browser_launcher, a replaceable function
 * pointer that by default opens the desktop's default browser.
 */
#include <wx/utils.h>

#include "app/kest_open_in_browser.h"

#include "common/browser_address.h"

namespace {
void launch_default_browser(const std::string& url) {
  wxLaunchDefaultBrowser(wxString::From8BitData(url.data(), url.size()));
}
}  // namespace

void (*browser_launcher)(const std::string& url) = launch_default_browser;

bool open_in_browser(std::string_view address) {
  browser_launcher(browser_address(address));
  return true;
}

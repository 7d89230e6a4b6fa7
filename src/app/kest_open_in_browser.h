#pragma once

#include <string>
#include <string_view>

// Opens an address with the desktop's default handler ("http://" added when
// the text has no scheme). Always reports success, as the desktop gives no
// reliable answer.
bool open_in_browser(std::string_view address);
// What open_in_browser runs; tests put a recorder here instead of a browser.
extern void (*browser_launcher)(const std::string& url);

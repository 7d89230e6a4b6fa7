/*
 * Checks how the game, web and info addresses, the web-site URL and the configuration directory
 * come from environment variables, along with the browser-address and pending-address helpers. The
 * scoped_env helper sets or removes one variable for a block and puts back the earlier state in
 * its destructor. Each nested block therefore starts from a known environment, and no test leaks
 * settings into the next. The results change within one test as the variable changes, so the
 * functions are called inside each scope and never before it.
 */
#include "common/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/browser_address.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : name_(name) {
    // The comma operator does two assignments under one condition. had_ records whether the
    // variable existed at all, so a variable that was set to the empty string is restored as empty
    // rather than removed.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    // A null value removes the variable for the scope, which lets tests reach the unset case of
    // the code under test.
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Because the restore runs in the destructor, the earlier value comes back even when an ASSERT
  // returns from the test early.
  ~scoped_env() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace

// With the variable unset, some non-empty host is used on port 23. A trailing ':port' overrides
// the port. Without a port, or with one that is not a number, the port stays 23.
TEST(HostSettings, GameServerFromEnvironment) {
  {
    scoped_env e("VARNHOLM_SERVER", nullptr);
    const host_address a = game_server_address();
    EXPECT_FALSE(a.host.empty());
    EXPECT_EQ(a.port, 23);
  }
  {
    scoped_env e("VARNHOLM_SERVER", "127.0.0.1:4000");
    EXPECT_EQ(game_server_address().host, "127.0.0.1");
    EXPECT_EQ(game_server_address().port, 4000);
  }
  {
    scoped_env e("VARNHOLM_SERVER", "mud.example");
    EXPECT_EQ(game_server_address().host, "mud.example");
    EXPECT_EQ(game_server_address().port, 23);
  }
  {
    scoped_env e("VARNHOLM_SERVER", "mud.example:notaport");
    EXPECT_EQ(game_server_address().port, 23);
  }
}

TEST(HostSettings, AddressesWithSchemes) {
  struct row {
    const char* text;
    const char* host;
    int port;
    bool tls;
  };
  const row rows[] = {
      {"mud.example", "mud.example", 0, false},
      {"mud.example:4000", "mud.example", 4000, false},
      {"telnet://mud.example:4000", "mud.example", 4000, false},
      {"telnet://mud.example:4000/", "mud.example", 4000, false},
      {"tls://mud.example:4443", "mud.example", 4443, true},
      {"tls://mud.example", "mud.example", 0, true},
      {"telnets://mud.example:1", "mud.example", 1, false},
      {"tls://mud.example:70000", "mud.example", 0, true},
  };
  for (const row& r : rows) {
    const host_address a = parse_host_address(r.text);
    EXPECT_EQ(a.host, r.host) << r.text;
    EXPECT_EQ(a.port, r.port) << r.text;
    EXPECT_EQ(a.tls, r.tls) << r.text;
  }
}

TEST(HostSettings, WebAndInfoHosts) {
  scoped_env w("VARNHOLM_WEB", "127.0.0.1:8080");
  scoped_env i("VARNHOLM_INFO", "info.example");
  EXPECT_EQ(http_base(web_site_address()), "http://127.0.0.1:8080");
  EXPECT_EQ(http_base(info_server_address()), "http://info.example");
}

TEST(HostSettings, WebSiteUrlKeepsAGivenSchemeAndDefaultsToHttps) {
  struct {
    const char* value;
    const char* url;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"web.example", "https://web.example"},
      {"web.example:8443", "https://web.example:8443"},
  };
  for (const auto& c : cases) {
    scoped_env w("VARNHOLM_WEB", c.value);
    EXPECT_EQ(web_site_url(), c.url) << c.value;
  }
  {
    scoped_env w("VARNHOLM_WEB", "http://127.0.0.1:8080");
    EXPECT_EQ(web_site_address().host, "127.0.0.1");
    EXPECT_EQ(web_site_address().port, 8080);
  }
  scoped_env w("VARNHOLM_WEB", nullptr);
  // rfind with a start position of 0 is a starts-with test: even with the variable unset, the URL
  // begins with https.
  EXPECT_EQ(web_site_url().rfind("https://", 0), 0u);
}

// The stored directory wins when it is non-empty. Otherwise the order is
// $XDG_CONFIG_HOME/Varnholm, then $HOME/.config/Varnholm. The chosen folder is created, and with
// neither variable set the result is an empty optional.
TEST(ConfigDirectory, StoredDirectoryWinsThenXdgThenHome) {
  // The process id keeps parallel runs from sharing one folder. remove_all first clears anything
  // an aborted earlier run left.
  const auto root = std::filesystem::temp_directory_path() / ("varnholm-cfg-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  {
    scoped_env x("XDG_CONFIG_HOME", (root / "xdg").c_str());
    EXPECT_EQ(config_directory((root / "stored").string()), (root / "stored").string());
    EXPECT_TRUE(std::filesystem::is_directory(root / "stored"));
    // An empty stored string counts as nothing stored, so the XDG rule applies.
    EXPECT_EQ(config_directory(""), (root / "xdg" / "Varnholm").string());
    EXPECT_TRUE(std::filesystem::is_directory(root / "xdg" / "Varnholm"));
  }
  {
    // An empty XDG_CONFIG_HOME is treated like an unset one and falls through to HOME.
    scoped_env x("XDG_CONFIG_HOME", "");
    scoped_env h("HOME", (root / "home").c_str());
    EXPECT_EQ(config_directory(""), (root / "home" / ".config" / "Varnholm").string());
  }
  {
    scoped_env x("XDG_CONFIG_HOME", nullptr);
    scoped_env h("HOME", nullptr);
    EXPECT_FALSE(config_directory("").has_value());
  }
  std::filesystem::remove_all(root);
}

TEST(BrowserAddress, SchemeAddedOnlyWhenMissing) {
  EXPECT_EQ(browser_address("www.example.org"), "http://www.example.org");
  EXPECT_EQ(browser_address("https://example.org/x"), "https://example.org/x");
  EXPECT_EQ(browser_address("ftp://example.org"), "ftp://example.org");
}

// pending_address keeps at most 1023 characters and hands them out once. take returns false when
// nothing is pending, and also after a value has already been taken.
TEST(PendingAddress, CutTo1023AndTakenOnce) {
  pending_address p;
  std::string out;
  EXPECT_FALSE(p.take(out));
  p.set(std::string(1500, 'x'));
  ASSERT_TRUE(p.take(out));
  EXPECT_EQ(out.size(), 1023u);
  EXPECT_FALSE(p.take(out));
}

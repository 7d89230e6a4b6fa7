// The desktop's secret store, for real: gnome-keyring on a private D-Bus
// session (dbus-run-session) with a keyring in a temporary home, so no
// keyring of the person running the tests is touched. The test runs itself
// again inside that session; it is skipped when the session or the keyring
// cannot start here.
#include "worlds/secret_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* inside_variable = "VARNHOLM_INSIDE_KEYRING_SESSION";
constexpr const char* result_prefix = "keyring-result: ";

// The program's full path, found as the shell would; empty when missing.
std::string on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// The check itself, inside the private session.
void keep_find_and_forget(secret_store& store) {
  if (!store.available()) {
    std::printf("%sunavailable\n", result_prefix);
    std::fflush(stdout);
    GTEST_SKIP() << "the keyring did not answer";
  }
  const secret_key key{"127.0.0.1", 4000, "Aldric"};
  const secret_key other{"127.0.0.1", 4001, "Aldric"};
  std::string got;
  EXPECT_EQ(store.lookup(key, got).status, secret_status::not_found);
  const secret_result kept = store.store(key, "correct horse");
  EXPECT_TRUE(kept.ok()) << kept.message;
  EXPECT_TRUE(store.lookup(key, got).ok());
  EXPECT_EQ(got, "correct horse");
  EXPECT_EQ(store.lookup(other, got).status, secret_status::not_found) << "another server's Aldric is another key";
  EXPECT_TRUE(store.store(key, "battery staple").ok()) << "a new password replaces the old";
  EXPECT_TRUE(store.lookup(key, got).ok());
  EXPECT_EQ(got, "battery staple");
  EXPECT_TRUE(store.remove(key).ok());
  EXPECT_EQ(store.lookup(key, got).status, secret_status::not_found);
  std::printf("%s%s\n", result_prefix, ::testing::Test::HasFailure() ? "failed" : "ok");
  std::fflush(stdout);
}

}  // namespace

TEST(desktop_secret_store, KeepsFindsAndForgetsAPasswordInTheKeyring) {
  if (std::getenv(inside_variable)) {
    keep_find_and_forget(*make_desktop_secret_store());
    return;
  }
  const std::string dbus_run_session = on_path("dbus-run-session");
  if (dbus_run_session.empty() || on_path("gnome-keyring-daemon").empty())
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
  std::string tmpl = (fs::temp_directory_path() / "varnholm-keyring-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  const fs::path home = tmpl;
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string script =
      "export HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_RUNTIME_DIR='" +
      home.string() + "'; export $(echo | gnome-keyring-daemon --unlock --components=secrets | xargs); " +
      inside_variable + "=1 exec '" + std::string(self, size_t(n)) +
      "' --gtest_filter=desktop_secret_store.KeepsFindsAndForgetsAPasswordInTheKeyring";
  std::string result;
  {
    child_process session({dbus_run_session, "--", "/bin/sh", "-c", script});
    result = session.line_starting(result_prefix, 30000);
    session.wait_exit(10000);
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  if (result.empty() || result == std::string(result_prefix) + "unavailable")
    GTEST_SKIP() << "the private keyring session could not start here";
  EXPECT_EQ(result, std::string(result_prefix) + "ok");
}

// Without a session bus nothing is offered and nothing is kept.
TEST(desktop_secret_store, WithoutASessionBusNothingIsKept) {
  const char* was = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved = was ? was : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const auto store = make_desktop_secret_store();
  EXPECT_FALSE(store->available());
  const secret_result r = store->store({"127.0.0.1", 4000, "Aldric"}, "pw");
  EXPECT_EQ(r.status, secret_status::unavailable);
  EXPECT_FALSE(r.message.empty());
  if (was) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

#include "web/http_downloader.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "download_recorder.h"
#include "http_test_server.h"
#include "support/loopback.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Only the named files: no temporary file may be left behind.
std::vector<std::string> files_below(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("varnholm-dl-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  download_options options(const std::string& base) {
    download_options o;
    o.base_url = base;
    o.directory = dir.string();
    o.retry_interval = std::chrono::milliseconds(20);
    o.stall_seconds = 1;
    o.connect_timeout_seconds = 5;
    return o;
  }

  fs::path dir;
  http_test_server server;
  download_recorder rec;
};

TEST_F(DownloadTest, FileArrivesUnderItsRelativePathAndFoldersAreMade) {
  server.set_file("/soundpack/town/bell.ogg", "BELL-BYTES");
  http_downloader d(options(server.base_url()));
  ASSERT_TRUE(d.request_download("soundpack/town/bell.ogg", rec.callback("bell")));
  ASSERT_TRUE(rec.wait_for(1));
  EXPECT_FALSE(rec.snapshot()[0].failed);
  EXPECT_EQ(read_file(dir / "soundpack/town/bell.ogg"), "BELL-BYTES");
  EXPECT_EQ(files_below(dir), std::vector<std::string>{"soundpack/town/bell.ogg"});
}

// The transfer library and the score of libraries it brings are loaded by
// the first transfer, not with the program: a downloader that has fetched
// nothing leaves them out. In a fresh process, which no earlier test loaded
// them into.
TEST_F(DownloadTest, TheTransferLibraryLoadsWithTheFirstTransfer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto loaded = [] { return dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
        const bool at_start = loaded();
        bool idle = true;
        bool after = false;
        {
          // A server of its own, gone with its threads before the child
          // exits, so a thread checker sees none left behind.
          http_test_server site;
          site.set_file("/soundpack/bell.ogg", "BELL-BYTES");
          http_downloader d(options(site.base_url()));
          idle = loaded();
          after = d.request_download("soundpack/bell.ogg", rec.callback("bell")) && rec.wait_for(1) &&
                  !rec.snapshot()[0].failed && loaded();
        }
        _exit(!at_start && !idle && after ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DownloadTest, RedirectIsFollowed) {
  http_test_server::response moved;
  moved.status = 302;
  moved.location = "/elsewhere/door.ogg";
  server.set("/soundpack/door.ogg", moved);
  server.set_file("/elsewhere/door.ogg", "DOOR");
  http_downloader d(options(server.base_url()));
  d.request_download("soundpack/door.ogg", rec.callback("door"));
  ASSERT_TRUE(rec.wait_for(1));
  EXPECT_FALSE(rec.snapshot()[0].failed);
  EXPECT_EQ(read_file(dir / "soundpack/door.ogg"), "DOOR");
}

// Only the site itself is waited for: a redirect to a port where no one
// listens fails that file, and the next one still arrives.
TEST_F(DownloadTest, RedirectToAnUnreachablePlaceFailsThatFileOnly) {
  http_test_server::response moved;
  moved.status = 302;
  moved.location = "http://127.0.0.1:" + std::to_string(refused_port()) + "/door.ogg";
  server.set("/soundpack/door.ogg", moved);
  server.set_file("/soundpack/bell.ogg", "BELL");
  std::atomic<int> retries{0};
  download_options o = options(server.base_url());
  o.on_retry = [&](const std::string&) { ++retries; };
  http_downloader d(o);
  d.request_download("soundpack/door.ogg", rec.callback("door"));
  d.request_download("soundpack/bell.ogg", rec.callback("bell"));
  ASSERT_TRUE(rec.wait_for(2));
  const auto r = rec.snapshot();
  EXPECT_TRUE(r[0].failed);
  EXPECT_FALSE(r[1].failed);
  EXPECT_EQ(retries.load(), 0);
  EXPECT_EQ(server.request_count("/soundpack/door.ogg"), 1u);
  EXPECT_EQ(files_below(dir), std::vector<std::string>{"soundpack/bell.ogg"});
}

// A body that keeps arriving, a byte now and then, fails by its deadline or
// by its rate; the next file is fetched after it.
TEST_F(DownloadTest, TricklingBodyFailsAndTheNextFileArrives) {
  struct limits {
    const char* name;
    long deadline_seconds;
    long min_bytes_per_second;
  };
  const limits cases[] = {{"deadline", 1, 1}, {"rate", 600, 100}};
  for (const limits& c : cases) {
    SCOPED_TRACE(c.name);
    http_test_server site;
    http_test_server::response slow;
    // 20 bytes a second for 10 seconds: above one byte a second, below 100.
    slow.body = std::string(200, 't');
    slow.trickle_ms = 50;
    site.set("/slow.ogg", slow);
    site.set_file("/next.ogg", "NEXT");
    download_options o = options(site.base_url());
    o.deadline_seconds = c.deadline_seconds;
    o.min_bytes_per_second = c.min_bytes_per_second;
    download_recorder done;
    http_downloader d(o);
    d.request_download("slow.ogg", done.callback("slow"));
    d.request_download("next.ogg", done.callback("next"));
    ASSERT_TRUE(done.wait_for(2));
    const auto r = done.snapshot();
    EXPECT_TRUE(r[0].failed);
    EXPECT_FALSE(r[1].failed);
    EXPECT_EQ(files_below(dir), std::vector<std::string>{"next.ogg"});
    fs::remove(dir / "next.ogg");
  }
}

// Folders named by a path appear only with a file that arrived: failed
// names leave nothing behind.
TEST_F(DownloadTest, FoldersAreMadeOnlyForAFileThatArrived) {
  http_test_server::response moved;
  moved.status = 302;
  moved.location = "http://127.0.0.1:" + std::to_string(refused_port()) + "/x.ogg";
  server.set("/soundpack/moved/x.ogg", moved);
  server.set_file("/soundpack/town/bell.ogg", "BELL");
  download_options o = options(server.base_url());
  o.temporary_folder = "soundpack";
  http_downloader d(o);
  for (const std::string p : {"soundpack/\x80\xff/gone.ogg", "soundpack/a/b/gone.ogg", "soundpack/moved/x.ogg",
                              "soundpack/town/bell.ogg"})
    d.request_download(p, rec.callback(p));
  ASSERT_TRUE(rec.wait_for(4));
  for (auto& r : rec.snapshot()) EXPECT_EQ(r.failed, r.path != "soundpack/town/bell.ogg") << r.path;
  std::vector<std::string> folders;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_directory()) folders.push_back(fs::relative(e.path(), dir).string());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"soundpack", "soundpack/town"}));
  EXPECT_EQ(files_below(dir), std::vector<std::string>{"soundpack/town/bell.ogg"});
}

// Temporary files of a run that was killed are removed at the next start;
// one that another running transfer holds, and every real file, stay.
TEST_F(DownloadTest, StaleTemporaryFilesAreRemovedAtStart) {
  auto place = [&](const std::string& p) {
    fs::create_directories((dir / p).parent_path());
    std::ofstream(dir / p) << "partial";
  };
  const std::vector<std::string> stale = {"soundpack/.download-a1B2c3", "soundpack/door.ogg.Xy12Zq",
                                          "soundpack/town/bell.ogg.000aaa"};
  const std::vector<std::string> kept = {"soundpack/.download-held00", "soundpack/door.ogg",
                                         "soundpack/custom/door.ogg", "soundpack/notes.txt.abcdef",
                                         "soundpack/town/.download-deep00", "sound_version.cfg"};
  for (const auto& p : stale) place(p);
  for (const auto& p : kept) place(p);
  // Another run's transfer holds its temporary file.
  const int held = ::open((dir / "soundpack/.download-held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  server.set_file("/soundpack/new.ogg", "NEW");
  download_options o = options(server.base_url());
  o.temporary_folder = "soundpack";
  http_downloader d(o);
  // The sweep runs before the first transfer: its completion is the marker.
  d.request_download("soundpack/new.ogg", rec.callback("new"));
  ASSERT_TRUE(rec.wait_for(1));
  ::close(held);
  for (const auto& p : stale) EXPECT_FALSE(fs::exists(dir / p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(dir / p)) << p;
  EXPECT_EQ(read_file(dir / "soundpack/new.ogg"), "NEW");
}

TEST_F(DownloadTest, NotFoundFailsWritesNothingAndIsNeverAskedAgain) {
  // The player's old copy must survive a failed update.
  fs::create_directories(dir / "soundpack");
  std::ofstream(dir / "soundpack/old.ogg") << "OLD";
  http_downloader d(options(server.base_url()));
  ASSERT_TRUE(d.request_download("soundpack/missing.ogg", rec.callback("missing")));
  ASSERT_TRUE(d.request_download("soundpack/old.ogg", rec.callback("old")));
  ASSERT_TRUE(rec.wait_for(2));
  for (auto& r : rec.snapshot()) EXPECT_TRUE(r.failed) << r.path;
  EXPECT_EQ(files_below(dir), std::vector<std::string>{"soundpack/old.ogg"});
  EXPECT_EQ(read_file(dir / "soundpack/old.ogg"), "OLD");
  EXPECT_TRUE(d.has_failed("soundpack/missing.ogg"));
  EXPECT_FALSE(d.request_download("soundpack/missing.ogg", rec.callback("again")));
  EXPECT_EQ(server.request_count("/soundpack/missing.ogg"), 1u);
}

TEST_F(DownloadTest, SamePathTwiceStartsOneTransferAndOneCallback) {
  http_test_server::response slow;
  slow.body = "SLOW";
  slow.hold_ms = 200;
  server.set("/a.ogg", slow);
  server.set_file("/b.ogg", "B");
  http_downloader d(options(server.base_url()));
  EXPECT_TRUE(d.request_download("a.ogg", rec.callback("a1")));
  EXPECT_FALSE(d.request_download("a.ogg", rec.callback("a2")));
  // The last request completing shows the first one has too.
  EXPECT_TRUE(d.request_download("b.ogg", rec.callback("b")));
  ASSERT_TRUE(rec.wait_for(2));
  const auto r = rec.snapshot();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].path, "a1");
  EXPECT_EQ(r[1].path, "b");
  EXPECT_EQ(server.request_count("/a.ogg"), 1u);
}

TEST_F(DownloadTest, RequestsRunOneAfterAnotherInOrder) {
  for (const char* p : {"/1.ogg", "/2.ogg", "/3.ogg"}) {
    http_test_server::response r;
    r.body = p;
    // Held long enough that a second transfer running alongside would
    // arrive while this one is still open.
    r.hold_ms = 150;
    server.set(p, r);
  }
  http_downloader d(options(server.base_url()));
  for (const char* p : {"1.ogg", "2.ogg", "3.ogg"}) d.request_download(p, rec.callback(p));
  ASSERT_TRUE(rec.wait_for(3));
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"/1.ogg", "/2.ogg", "/3.ogg"}));
  EXPECT_EQ(server.max_in_flight(), 1);
  EXPECT_EQ(read_file(dir / "3.ogg"), "/3.ogg");
}

TEST_F(DownloadTest, UnreachableHostIsRetriedUntilItAnswers) {
  const int port = refused_port();
  std::atomic<int> retries{0};
  std::mutex m;
  std::condition_variable cv;
  download_options o = options("http://127.0.0.1:" + std::to_string(port));
  o.on_retry = [&](const std::string&) {
    std::lock_guard lock(m);
    ++retries;
    cv.notify_all();
  };
  http_downloader d(o);
  d.request_download("late.ogg", rec.callback("late"));
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return retries >= 2; }));
  }
  EXPECT_TRUE(rec.snapshot().empty());
  http_test_server late(port);
  late.set_file("/late.ogg", "LATE");
  ASSERT_TRUE(rec.wait_for(1));
  EXPECT_FALSE(rec.snapshot()[0].failed);
  EXPECT_EQ(read_file(dir / "late.ogg"), "LATE");
}

// Bodies that must not become files: over the size limit with and without a
// declared length, cut short, and stalled.
TEST_F(DownloadTest, OversizedCutAndStalledBodiesFailWithoutAFile) {
  http_test_server::response big;
  big.body = std::string(5000, 'x');
  server.set("/big.ogg", big);
  big.send_length = false;
  server.set("/big-unsized.ogg", big);
  http_test_server::response stalled;
  stalled.body = std::string(100, 's');
  stalled.stall = true;
  server.set("/stalled.ogg", stalled);
  server.set_file("/fine.ogg", std::string(1000, 'f'));

  download_options o = options(server.base_url());
  o.max_bytes = 1000;
  http_downloader d(o);
  for (const char* p : {"big.ogg", "big-unsized.ogg", "stalled.ogg", "fine.ogg"}) d.request_download(p, rec.callback(p));
  ASSERT_TRUE(rec.wait_for(4));
  for (auto& r : rec.snapshot()) EXPECT_EQ(r.failed, r.path != "fine.ogg") << r.path;
  EXPECT_EQ(files_below(dir), std::vector<std::string>{"fine.ogg"});
}

TEST_F(DownloadTest, UnsafePathsFailWithoutRequestOrFile) {
  http_downloader d(options(server.base_url()));
  const std::vector<std::string> unsafe = {
      "../escape.ogg", "soundpack/../../escape.ogg", "/etc/passwd", "a\\b.ogg", "a//b.ogg",
      "a/", std::string("a\x01.ogg"), std::string(100, 'n'), ""};
  for (const auto& p : unsafe) EXPECT_TRUE(d.request_download(p, rec.callback(p)));
  ASSERT_TRUE(rec.wait_for(unsafe.size()));
  for (auto& r : rec.snapshot()) EXPECT_TRUE(r.failed) << r.path;
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(files_below(dir).empty());
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.ogg"));
}

TEST_F(DownloadTest, NamesAreEncodedIntoTheRequestPath) {
  server.set_file("/soundpack/what%3F%23%25.ogg", "Q");
  http_downloader d(options(server.base_url()));
  d.request_download("soundpack/what?#%.ogg", rec.callback("q"));
  ASSERT_TRUE(rec.wait_for(1));
  EXPECT_FALSE(rec.snapshot()[0].failed);
  EXPECT_EQ(read_file(dir / "soundpack/what?#%.ogg"), "Q");
}

TEST_F(DownloadTest, DestroyingDuringATransferAbortsItAndLeavesNoFile) {
  http_test_server::response stalled;
  stalled.body = std::string(100, 's');
  stalled.stall = true;
  server.set("/stuck.ogg", stalled);
  {
    download_options o = options(server.base_url());
    o.stall_seconds = 600;
    http_downloader d(o);
    d.request_download("stuck.ogg", rec.callback("stuck"));
    d.request_download("queued.ogg", rec.callback("queued"));
    // Wait until the transfer is on the wire, then leave.
    for (int i = 0; i < 2000 && server.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.requests().size(), 1u);
  }
  EXPECT_TRUE(rec.snapshot().empty());
  EXPECT_TRUE(files_below(dir).empty());
}

}  // namespace

#include "audio/sound_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "audio/audio_mixer.h"
#include "audio/ogg_decoder.h"
#include "common/handoff_queue.h"
#include "config/file_read.h"
#include "http_test_server.h"
#include "support/not_a_file.h"
#include "web/http_downloader.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Test effects made with sox at test time: a sine tone of the given rate,
// channel count and length.
class test_sounds {
 public:
  test_sounds() {
    dir_ = fs::temp_directory_path() / ("varnholm-sounds-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  ~test_sounds() { fs::remove_all(dir_); }

  const std::string& get(int rate, int channels, const char* seconds) {
    const std::string key = std::to_string(rate) + "-" + std::to_string(channels) + "-" + seconds;
    auto it = made_.find(key);
    if (it != made_.end()) return it->second;
    const fs::path out = dir_ / (key + ".ogg");
    const std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " +
                            out.string() + " synth " + seconds + " sine 440 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return made_[key] = read_file(out);
  }

 private:
  fs::path dir_;
  std::map<std::string, std::string> made_;
};

test_sounds& sounds() {
  static test_sounds s;
  return s;
}
// 0.2 s and 0.3 s of 44.1 kHz mono: 8820 and 13230 samples.
const std::string& effect_a() { return sounds().get(44100, 1, "0.2"); }
const std::string& effect_b() { return sounds().get(44100, 1, "0.3"); }
constexpr size_t effect_a_bytes = 17640;
constexpr size_t effect_b_bytes = 26460;

std::string version_file(const std::vector<sound_version>& v) { return sound_versions_bytes(v); }

// The registry's decoder: the real one, behind a gate a test may close to
// hold a decode in flight. Records every path it was asked for.
class decode_gate {
 public:
  decoded_sound decode(const std::string& path) {
    {
      std::unique_lock lock(mutex_);
      paths_.push_back(path);
      changed_.notify_all();
      // The bound only keeps a broken build from hanging.
      changed_.wait_for(lock, std::chrono::seconds(20), [&] { return !closed_; });
    }
    decoded_sound d = decode_sound_file(path);
    std::lock_guard lock(mutex_);
    ++finished_;
    return d;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
    changed_.notify_all();
  }
  // Waits until `n` decodes have begun.
  bool started(size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return paths_.size() >= n; });
  }
  size_t count(const std::string& path_end) {
    std::lock_guard lock(mutex_);
    return size_t(std::count_if(paths_.begin(), paths_.end(), [&](const std::string& p) { return p.ends_with(path_end); }));
  }
  std::pair<size_t, int> started_finished() {
    std::lock_guard lock(mutex_);
    return {paths_.size(), finished_};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> paths_;
  int finished_ = 0;
  bool closed_ = false;
};

class SoundRegistryTest : public ::testing::Test {
 protected:
  SoundRegistryTest() {
    dir = fs::temp_directory_path() / ("varnholm-reg-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Sources stay in the active list, so each play can be counted.
    mixer.run_without_output();
    handoff.set_wake([this] {
      std::lock_guard lock(wake_mutex);
      woken.notify_all();
    });
  }
  ~SoundRegistryTest() override {
    // The downloader's callbacks point into the registry; playouts read its
    // buffers.
    downloader.reset();
    mixer.audio_stop();
    registry.reset();
    fs::remove_all(dir);
  }

  // Opens the registry over what the test placed in the directory.
  sound_registry& open() {
    download_options o;
    o.base_url = server.base_url();
    o.directory = dir.string();
    o.temporary_folder = "soundpack";
    o.retry_interval = std::chrono::milliseconds(20);
    downloader = std::make_unique<http_downloader>(o);
    registry = std::make_unique<sound_registry>(
        dir.string(), mixer, [this](const std::string& p, auto done) { downloader->request_download(p, std::move(done)); },
        [this](std::function<void()> task) { handoff.post(std::move(task)); },
        [this](const std::string& p) { return gate.decode(p); });
    return *registry;
  }

  // Waits for the decode worker to hand something over and runs it here,
  // as the GUI thread's tick would; the bound only keeps a broken build
  // from hanging.
  void hand_over() {
    {
      std::unique_lock lock(wake_mutex);
      if (!woken.wait_for(lock, std::chrono::seconds(20), [&] { return !handoff.empty(); })) {
        ADD_FAILURE() << "nothing was handed over";
        return;
      }
    }
    handoff.run_pending();
  }
  // Runs what the decode worker hands over until `path` is decoded.
  void decoded(const std::string& path) {
    while (state(path) == sound_state::decoding && !::testing::Test::HasFailure()) hand_over();
  }

  size_t plays() { return mixer.active_count(); }

  sound_state state(const std::string& path) {
    const sound_entry* e = registry->find_entry(path);
    return e ? e->state.load() : sound_state::fresh;
  }

  // Waits for the download of `path` to end; the bound only keeps a broken
  // build from hanging.
  sound_state settled(const std::string& path) {
    for (int i = 0; i < 20000; ++i) {
      const sound_state s = state(path);
      if (s != sound_state::fetching && s != sound_state::updating) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return state(path);
  }

  fs::path dir;
  http_test_server server;
  audio_mixer mixer;
  decode_gate gate;
  handoff_queue handoff;
  std::mutex wake_mutex;
  std::condition_variable woken;
  std::unique_ptr<sound_registry> registry;
  std::unique_ptr<http_downloader> downloader;
};

TEST_F(SoundRegistryTest, LocalFilePlaysAndRepeatsFromMemory) {
  write_file(dir / "soundpack/door.ogg", effect_a());
  open().play_sound_tag("door");
  decoded("soundpack/door.ogg");
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(state("soundpack/door.ogg"), sound_state::loaded);
  EXPECT_EQ(registry->find_entry("soundpack/door.ogg")->length, effect_a_bytes);
  fs::remove(dir / "soundpack/door.ogg");
  registry->play_sound_tag("door");
  EXPECT_EQ(plays(), 2u);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SoundRegistryTest, UnsuitableFilesNeverPlay) {
  struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"stereo", sounds().get(44100, 2, "0.2")},
      {"low_rate", sounds().get(22050, 1, "0.2")},
      {"ten_seconds", sounds().get(44100, 1, "10")},
      {"not_vorbis", "OggS but not really a stream"},
  };
  for (const auto& f : files) write_file(dir / "soundpack" / (std::string(f.name) + ".ogg"), f.bytes);
  write_file(dir / "soundpack/just_under_ten.ogg", sounds().get(44100, 1, "9.9"));
  open();
  for (const auto& f : files) {
    registry->play_sound_tag(f.name);
    decoded(sound_relative_path(f.name));
    registry->play_sound_tag(f.name);
    EXPECT_EQ(state(sound_relative_path(f.name)), sound_state::unusable) << f.name;
  }
  EXPECT_EQ(plays(), 0u);
  registry->play_sound_tag("just_under_ten");
  decoded("soundpack/just_under_ten.ogg");
  EXPECT_EQ(plays(), 1u);
  EXPECT_TRUE(server.requests().empty());
}

// Streams chained into one file, each made afresh so each has a serial
// number of its own (a 0.05 s effect, 2205 samples each).
std::string chained_streams(int count) {
  std::string out;
  const fs::path tmp = fs::temp_directory_path() / ("varnholm-link-" + std::to_string(getpid()) + ".ogg");
  for (int i = 0; i < count; ++i) {
    const std::string cmd = "sox -n -r 44100 -c 1 " + tmp.string() + " synth 0.05 sine 440 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    out += read_file(tmp);
  }
  fs::remove(tmp);
  return out;
}

// A file chained from many streams is refused before the decoder sets up a
// single one of them; a file of one or two plays.
TEST_F(SoundRegistryTest, FileChainedFromManyStreamsNeverPlays) {
  const struct {
    const char* name;
    int streams;
    sound_state state;
    size_t length;
  } cases[] = {
      {"one", 1, sound_state::loaded, 4410},
      {"two", 2, sound_state::loaded, 8820},
      {"three", 3, sound_state::unusable, 0},
      {"twelve", 12, sound_state::unusable, 0},
  };
  for (const auto& c : cases) write_file(dir / "soundpack" / (std::string(c.name) + ".ogg"), chained_streams(c.streams));
  // Junk between pages hides no stream from the count.
  write_file(dir / "soundpack/junk.ogg", chained_streams(1) + std::string(70000, 'j') + chained_streams(2));
  open();
  for (const auto& c : cases) {
    registry->play_sound_tag(c.name);
    decoded(sound_relative_path(c.name));
    EXPECT_EQ(state(sound_relative_path(c.name)), c.state) << c.name;
    if (c.state == sound_state::loaded) EXPECT_EQ(registry->find_entry(sound_relative_path(c.name))->length, c.length);
  }
  registry->play_sound_tag("junk");
  decoded("soundpack/junk.ogg");
  EXPECT_EQ(state("soundpack/junk.ogg"), sound_state::unusable);
  EXPECT_EQ(plays(), 2u);

  // The count stops one past the limit, however many streams follow.
  std::FILE* twelve = std::fopen((dir / "soundpack/twelve.ogg").c_str(), "rb");
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(count_ogg_streams(twelve, max_sound_streams), max_sound_streams + 1);
  std::fclose(twelve);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SoundRegistryTest, MissingFileIsSilentThenDownloadedThenPlays) {
  http_test_server::response r;
  r.body = effect_a();
  r.gated = true;
  server.set("/soundpack/town/bell.ogg", r);
  open().play_sound_tag("town/bell 5");
  decoded("soundpack/town/bell.ogg");
  EXPECT_EQ(plays(), 0u);
  EXPECT_EQ(state("soundpack/town/bell.ogg"), sound_state::fetching);
  // Still downloading: silent, and nothing new starts.
  registry->play_sound_tag("town/bell 5");
  EXPECT_EQ(plays(), 0u);
  server.release();
  EXPECT_EQ(settled("soundpack/town/bell.ogg"), sound_state::fetched);
  EXPECT_EQ(server.request_count("/soundpack/town/bell.ogg"), 1u);

  registry->play_sound_tag("town/bell 5");
  decoded("soundpack/town/bell.ogg");
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(state("soundpack/town/bell.ogg"), sound_state::loaded);
  ASSERT_TRUE(registry->save_sound_versions());
  const auto saved = read_sound_versions(read_file(dir / "sound_version.cfg"));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].file, "soundpack/town/bell.ogg");
  EXPECT_EQ(saved[0].version, 5);
}

TEST_F(SoundRegistryTest, NewerVersionDownloadsWhileTheOldOnePlays) {
  write_file(dir / "soundpack/door.ogg", effect_a());
  write_file(dir / "sound_version.cfg", version_file({{"soundpack/door.ogg", 2}}));
  http_test_server::response r;
  r.body = effect_b();
  r.gated = true;
  server.set("/soundpack/door.ogg", r);

  // The first request loads the file it finds; the next one sees it is old.
  open().play_sound_tag("door 3");
  decoded("soundpack/door.ogg");
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(state("soundpack/door.ogg"), sound_state::loaded);
  registry->play_sound_tag("door 3");
  EXPECT_EQ(plays(), 2u);
  EXPECT_EQ(registry->find_entry("soundpack/door.ogg")->length, effect_a_bytes);
  EXPECT_EQ(state("soundpack/door.ogg"), sound_state::updating);
  registry->play_sound_tag("door 3");
  EXPECT_EQ(plays(), 3u);
  EXPECT_EQ(registry->stored_version("soundpack/door.ogg"), 2);

  server.release();
  EXPECT_EQ(settled("soundpack/door.ogg"), sound_state::fetched);
  EXPECT_EQ(registry->stored_version("soundpack/door.ogg"), 3);
  registry->play_sound_tag("door 3");
  decoded("soundpack/door.ogg");
  EXPECT_EQ(plays(), 4u);
  EXPECT_EQ(registry->find_entry("soundpack/door.ogg")->length, effect_b_bytes);
  EXPECT_EQ(read_file(dir / "soundpack/door.ogg"), effect_b());
  EXPECT_EQ(server.request_count("/soundpack/door.ogg"), 1u);
}

TEST_F(SoundRegistryTest, StoredThousandPreventsOneDownload) {
  write_file(dir / "soundpack/door.ogg", effect_a());
  write_file(dir / "sound_version.cfg", version_file({{"soundpack/door.ogg", 1000}}));
  server.set_file("/soundpack/door.ogg", effect_b());
  open().play_sound_tag("door 3");
  decoded("soundpack/door.ogg");
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(registry->stored_version("soundpack/door.ogg"), 3);
  EXPECT_TRUE(server.requests().empty());
  // From now on the version is managed again.
  registry->play_sound_tag("door 4");
  EXPECT_EQ(settled("soundpack/door.ogg"), sound_state::fetched);
  EXPECT_EQ(server.request_count("/soundpack/door.ogg"), 1u);
}

TEST_F(SoundRegistryTest, NotFoundMarksUnusableWritesNothingAndIsNeverAskedAgain) {
  open().play_sound_tag("nothere 2");
  decoded("soundpack/nothere.ogg");
  EXPECT_EQ(settled("soundpack/nothere.ogg"), sound_state::unusable);
  registry->play_sound_tag("nothere 2");
  registry->play_sound_tag("nothere 3");
  EXPECT_EQ(plays(), 0u);
  EXPECT_EQ(server.request_count("/soundpack/nothere.ogg"), 1u);
  EXPECT_FALSE(fs::exists(dir / "soundpack/nothere.ogg"));
  // Nothing half-written is left in the folder either.
  EXPECT_TRUE(fs::is_empty(dir / "soundpack"));
}

TEST_F(SoundRegistryTest, SeveralMissingFilesAreFetchedOneAfterAnother) {
  for (const char* name : {"one", "two", "three"}) {
    http_test_server::response r;
    r.body = effect_a();
    r.hold_ms = 100;  // long enough for a parallel transfer to overlap
    server.set("/soundpack/" + std::string(name) + ".ogg", r);
  }
  open();
  for (const char* name : {"one", "two", "three"}) registry->play_sound_tag(name);
  for (const char* name : {"one", "two", "three"}) decoded(sound_relative_path(name));
  for (const char* name : {"one", "two", "three"})
    EXPECT_EQ(settled(sound_relative_path(name)), sound_state::fetched) << name;
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{"/soundpack/one.ogg", "/soundpack/two.ogg", "/soundpack/three.ogg"}));
  EXPECT_EQ(server.max_in_flight(), 1);
  for (const char* name : {"one", "two", "three"}) registry->play_sound_tag(name);
  for (const char* name : {"one", "two", "three"}) decoded(sound_relative_path(name));
  EXPECT_EQ(plays(), 3u);
}

TEST_F(SoundRegistryTest, PlayersOwnFileReplacesTheEffectByBaseName) {
  write_file(dir / "soundpack/custom/bell.ogg", effect_b());
  write_file(dir / "soundpack/town/bell.ogg", effect_a());
  open().play_sound_tag("town/bell 7");
  decoded("soundpack/town/bell.ogg");
  EXPECT_EQ(plays(), 1u);
  EXPECT_EQ(state("soundpack/town/bell.ogg"), sound_state::custom);
  EXPECT_EQ(registry->find_entry("soundpack/town/bell.ogg")->length, effect_b_bytes);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SoundRegistryTest, PreloadFetchesWithoutPlaying) {
  write_file(dir / "soundpack/here.ogg", effect_a());
  server.set_file("/soundpack/away.ogg", effect_a());
  open().play_sound_tag("here 1 preload");
  decoded("soundpack/here.ogg");
  EXPECT_EQ(state("soundpack/here.ogg"), sound_state::loaded);
  registry->play_sound_tag("away 3 preload");
  decoded("soundpack/away.ogg");
  EXPECT_EQ(settled("soundpack/away.ogg"), sound_state::fetched);
  EXPECT_EQ(plays(), 0u);
  EXPECT_EQ(registry->stored_version("soundpack/away.ogg"), 3);
}

TEST_F(SoundRegistryTest, UnsafeNamesReadNothingAndRequestNothing) {
  // Valid effects outside the pack that an escaping name would reach.
  write_file(dir / "escape.ogg", effect_a());
  write_file(dir / "soundpack/custom/x.ogg", effect_a());
  open();
  const std::string names[] = {"../escape", "town/../../escape", "/escape", std::string("..\\escape"),
                               "town//x", std::string("x\x01"), std::string(86, 'x'), "..", "x/"};
  for (const auto& n : names) registry->play_sound_tag(n + " 2");
  EXPECT_EQ(plays(), 0u);
  for (const auto& n : names) EXPECT_EQ(registry->find_entry(sound_relative_path(n)), nullptr) << n;
  // A caller that skips the tag handler is stopped too.
  EXPECT_EQ(registry->fetch_sound("soundpack/../escape.ogg", 1), nullptr);
  EXPECT_TRUE(server.requests().empty());
  ASSERT_TRUE(registry->save_sound_versions());
  EXPECT_TRUE(read_sound_versions(read_file(dir / "sound_version.cfg")).empty());
}

// Direct callers may pass any plain relative path; only pack paths have a
// player's replacement.
TEST_F(SoundRegistryTest, PathsOfAnotherShapeHaveNoPlayersFile) {
  write_file(dir / "loose.ogg", effect_a());
  write_file(dir / "soundpack/custom/.ogg", effect_b());
  open();
  EXPECT_EQ(registry->fetch_sound("loose.ogg", 1), nullptr);
  decoded("loose.ogg");
  EXPECT_EQ(registry->fetch_sound("loose.ogg", 1)->length, effect_a_bytes);
  EXPECT_EQ(registry->fetch_sound("x", 1), nullptr);
  decoded("x");
  EXPECT_EQ(settled("x"), sound_state::unusable);
}

TEST_F(SoundRegistryTest, VersionFileDropsEmptyEntriesAndIsReplacedWhole) {
  write_file(dir / "sound_version.cfg",
             "<?xml?>\n<version_info><filename>soundpack/a.ogg</filename><version>0</version></version_info>\n"
             "<version_info><filename></filename><version>3</version></version_info>\n"
             "<version_info><filename>soundpack/b.ogg</filename><version>4</version></version_info>\n");
  open();
  EXPECT_EQ(registry->stored_version("soundpack/a.ogg"), std::nullopt);
  EXPECT_EQ(registry->stored_version("soundpack/b.ogg"), 4);
  ASSERT_TRUE(registry->save_sound_versions());
  EXPECT_EQ(read_file(dir / "sound_version.cfg"), version_file({{"soundpack/b.ogg", 4}}));
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"sound_version.cfg"});
}

// A folder, a pipe or a link to an endless device under the version file's
// name: the registry opens with no versions, says so, and never writes
// over it.
TEST_F(SoundRegistryTest, VersionNameThatIsNotAFileIsLeftAlone) {
  const fs::path versions = dir / "sound_version.cfg";
  for (not_a_file_kind k : not_a_file_kinds()) {
    SCOPED_TRACE(name_of(k));
    ASSERT_TRUE(make_not_a_file(k, versions));
    open();
    EXPECT_EQ(registry->take_notices().size(), 1u);
    EXPECT_FALSE(registry->save_sound_versions());
    EXPECT_TRUE(is_kind(k, versions));
    registry.reset();
    downloader.reset();
    fs::remove(versions);
  }
}

TEST(SoundRegistryNoDirectory, NothingIsReadOrWritten) {
  audio_mixer mixer;
  int requests = 0;
  sound_registry r(std::nullopt, mixer, [&](const std::string&, auto) { ++requests; }, nullptr);
  r.play_sound_tag("door");
  EXPECT_FALSE(r.save_sound_versions());
  // Without a directory every file is missing; the request goes out and the
  // downloader decides.
  EXPECT_EQ(requests, 1);
}

// A request never waits for the decoder: it returns while the decode is held,
// and the sound plays (or, preloaded, stays silent) when the result is handed
// over. Requests meanwhile start no second decode; later ones play from
// memory.
TEST_F(SoundRegistryTest, DecodeRunsOnTheWorkerAndPlaysWhenHandedOver) {
  const struct {
    const char* tag;
    const char* name;
    const char* path;
    const char* later;
    size_t plays;
  } cases[] = {
      {"door", "door", "soundpack/door.ogg", "after_door", 1},
      {"bell 1 preload", "bell", "soundpack/bell.ogg", "after_bell", 0},
  };
  for (const auto& c : cases) {
    write_file(dir / sound_relative_path(c.name), effect_a());
    write_file(dir / sound_relative_path(c.later), effect_b());
  }
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const size_t before = plays();
    gate.close();
    registry->play_sound_tag(c.tag);
    ASSERT_EQ(state(c.path), sound_state::decoding);
    registry->play_sound_tag(c.tag);
    EXPECT_EQ(plays(), before);
    // Decodes run in the order asked: once the one after these requests
    // is handed over, any second decode of the same file would have run.
    registry->play_sound_tag(std::string(c.later) + " 1 preload");
    gate.open();
    decoded(c.path);
    EXPECT_EQ(state(c.path), sound_state::loaded);
    EXPECT_EQ(plays(), before + c.plays);
    decoded(sound_relative_path(c.later));
    EXPECT_EQ(state(sound_relative_path(c.later)), sound_state::loaded);
    EXPECT_EQ(gate.count(c.path), 1u);
    EXPECT_EQ(plays(), before + c.plays);

    registry->play_sound_tag(c.name);
    EXPECT_EQ(plays(), before + c.plays + 1);
    EXPECT_EQ(gate.count(c.path), 1u);
  }
  EXPECT_TRUE(server.requests().empty());
}

// The registry goes while a decode is held: its end waits for the worker,
// and the result it handed over afterwards touches nothing.
TEST_F(SoundRegistryTest, EndingWithADecodeInFlightWaitsForTheWorker) {
  write_file(dir / "soundpack/door.ogg", effect_a());
  gate.close();
  open().play_sound_tag("door");
  ASSERT_TRUE(gate.started(1));
  std::pair<size_t, int> at_end;
  std::thread ending([&] {
    registry.reset();
    at_end = gate.started_finished();
  });
  gate.open();
  ending.join();
  EXPECT_EQ(at_end.second, int(at_end.first));
  EXPECT_GE(at_end.second, 1);
  handoff.run_pending();
  EXPECT_EQ(plays(), 0u);
}

// The window's hand-off as the main frame arranges it: the queue its
// workers post to is declared before them, so it goes after them, and the
// end stops the decode worker, then the download worker, before any of its
// members goes. Downloads end and decodes are handed over from the workers'
// own threads while this thread drains the queue as the window's tick does;
// then it all ends with a download still in flight.
TEST(FrameHandoff, WorkersPostWhileTheWindowDrainsThenItEndsWithADownloadInFlight) {
  const fs::path dir = fs::temp_directory_path() / ("varnholm-handoff-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  http_test_server server;
  server.set_file("/soundpack/door.ogg", effect_a());
  server.set_file("/soundpack/bell.ogg", effect_b());
  http_test_server::response held;
  held.body = effect_a();
  held.gated = true;
  server.set("/soundpack/gate.ogg", held);
  audio_mixer mixer;
  mixer.run_without_output();
  std::mutex wake_mutex;
  std::condition_variable woken;

  struct frame_workers {
    handoff_queue handoff;
    std::unique_ptr<sound_registry> registry;
    std::unique_ptr<http_downloader> downloader;
    ~frame_workers() {
      handoff.set_wake(nullptr);
      if (registry) registry->stop_decoding();
      downloader.reset();
    }
  };
  auto frame = std::make_unique<frame_workers>();
  frame_workers& f = *frame;
  f.handoff.set_wake([&] {
    std::lock_guard lock(wake_mutex);
    woken.notify_all();
  });
  download_options o;
  o.base_url = server.base_url();
  o.directory = dir.string();
  o.temporary_folder = "soundpack";
  f.downloader = std::make_unique<http_downloader>(o);
  f.registry = std::make_unique<sound_registry>(
      dir.string(), mixer,
      [&f](const std::string& path, std::function<void(bool)> done) {
        f.downloader->request_download(path, [&f, done = std::move(done)](bool failed) {
          f.handoff.post([done, failed] { done(failed); });
        });
      },
      [&f](std::function<void()> task) { f.handoff.post(std::move(task)); });

  const char* const names[] = {"door", "bell"};
  auto state = [&](const char* name) {
    const sound_entry* e = f.registry->find_entry(std::string("soundpack/") + name + ".ogg");
    return e ? e->state.load() : sound_state::fresh;
  };
  // The window's tick: waits for a worker to post, then runs what came.
  auto hand_over = [&] {
    {
      std::unique_lock lock(wake_mutex);
      if (!woken.wait_for(lock, std::chrono::seconds(20), [&] { return !f.handoff.empty(); })) return false;
    }
    f.handoff.run_pending();
    return true;
  };
  for (const char* name : names) f.registry->play_sound_tag(name);
  // Each effect is looked for, downloaded, then asked for again and
  // decoded: each step ends on a worker and reaches the registry through
  // the queue.
  while (mixer.active_count() < 2) {
    ASSERT_TRUE(hand_over()) << "nothing was handed over";
    for (const char* name : names)
      if (state(name) == sound_state::fetched) f.registry->play_sound_tag(name);
  }
  for (const char* name : names) EXPECT_EQ(state(name), sound_state::loaded) << name;

  // No file: the decode worker says so, and the download starts from there.
  f.registry->play_sound_tag("gate");
  ASSERT_TRUE(hand_over());
  for (int i = 0; i < 20000 && server.request_count("/soundpack/gate.ogg") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.request_count("/soundpack/gate.ogg"), 1u);
  frame.reset();
  server.release();
  mixer.audio_stop();
  EXPECT_FALSE(fs::exists(dir / "soundpack/gate.ogg"));
  fs::remove_all(dir);
}

}  // namespace

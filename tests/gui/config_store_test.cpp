// The per-user key/value store over the toolkit's configuration file: a file
// it cannot write or parse never reaches the toolkit's log (which would show
// a modal dialog in the running client); a failed write is reported to the
// caller instead.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/file_read.h"
#include "config/kest_config_store.h"
#include "config/preferences.h"
#include "support/not_a_file.h"

namespace fs = std::filesystem;

namespace {

// Catches everything the toolkit logs while it is the active target.
class recording_log : public wxLog {
 public:
  recording_log() : previous_(wxLog::SetActiveTarget(this)) {}
  ~recording_log() override { wxLog::SetActiveTarget(previous_); }
  std::vector<std::string> messages;

 protected:
  void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
    messages.push_back(message.utf8_string());
  }

 private:
  wxLog* previous_;
};

class config_store_test : public ::testing::Test {
 protected:
  config_store_test() {
    std::string tmpl = (fs::temp_directory_path() / "varnholm-kv-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = tmpl;
  }
  ~config_store_test() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

}  // namespace

TEST_F(config_store_test, StoreThatCannotBeWrittenReportsFailureWithoutALogMessage) {
  // The tests run as root, whom permissions do not stop: a folder that is a
  // regular file stops everyone.
  std::ofstream(root_ / "not-a-folder") << "x";
  const std::string path = (root_ / "not-a-folder" / "Varnholm.conf").string();
  recording_log log;
  {
    kest_config_store store(path);
    store.write_text("uuid", "0123");
    EXPECT_EQ(store.read_text("uuid"), "0123");
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush()) << "the write stays pending and fails again";
  }  // the toolkit's object tries once more as it goes
  EXPECT_TRUE(log.messages.empty()) << log.messages.front();
}

TEST_F(config_store_test, MalformedFileIsReadWithoutALogMessage) {
  const fs::path path = root_ / "Varnholm.conf";
  std::ofstream(path) << "[unclosed group\nuuid=abcd\n[group] trailing\n=no name\n  \t= blank name\nno equals sign\n"
                  "main_voting_reminders=0\n";
  recording_log log;
  {
    kest_config_store store(path.string());
    EXPECT_EQ(store.read_text("uuid"), "abcd");
    store.write_int("main_last_voting_time", 42);
    EXPECT_TRUE(store.flush());
  }
  EXPECT_TRUE(log.messages.empty()) << log.messages.front();
  kest_config_store again(path.string());
  EXPECT_EQ(again.read_int("main_last_voting_time"), 42);
  EXPECT_EQ(again.read_text("uuid"), "abcd");
}

TEST_F(config_store_test, WritesReachTheFileAtTheFlush) {
  const std::string path = (root_ / "Varnholm.conf").string();
  kest_config_store store(path);
  store.write_text("config_dir", "/home/p/.config/varnholm");
  store.write_int("main_voting_reminders", 1);
  ASSERT_TRUE(store.flush());
  store.delete_entry("main_voting_reminders");
  ASSERT_TRUE(store.flush());
  kest_config_store again(path);
  EXPECT_EQ(again.read_text("config_dir"), "/home/p/.config/varnholm");
  EXPECT_FALSE(again.exists("main_voting_reminders"));
}

// A folder, a pipe or a link to an endless device under the store's name
// neither stops, blocks nor fills the start: the store starts empty, says
// so, and never writes over it.
TEST_F(config_store_test, WhatIsNotAFileStartsEmptyAndIsNotWrittenOver) {
  const fs::path path = root_ / "Varnholm.conf";
  for (not_a_file_kind k : not_a_file_kinds()) {
    SCOPED_TRACE(name_of(k));
    ASSERT_TRUE(make_not_a_file(k, path));
    {
      kest_config_store store(path.string());
      EXPECT_FALSE(store.read_text("uuid"));
      store.write_text("uuid", "0123");
      EXPECT_FALSE(store.flush());
      EXPECT_EQ(store.take_notices().size(), 1u);
    }
    EXPECT_TRUE(is_kind(k, path));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
    fs::remove(path);
  }
}

// Vote entries are server text in ISO-8859-1: their bytes come back as they
// went in, while the file stays UTF-8 text.
TEST_F(config_store_test, VoteEntriesKeepTheirBytes) {
  const std::string path = (root_ / "Varnholm.conf").string();
  preferences prefs;
  prefs.votes[0] = {"Caf\xe9 Vote", "example.org/caf\xe9"};
  prefs.votes[1] = {"Plain", "plain.example"};
  {
    kest_config_store store(path);
    prefs.save(store);
    ASSERT_TRUE(store.flush());
  }
  kest_config_store again(path);
  EXPECT_EQ(again.read_text("main_vote_menu0_name"), "Caf\xc3\xa9 Vote");
  preferences loaded;
  loaded.load(again, [](const std::string&) { return std::nullopt; });
  EXPECT_EQ(loaded.votes[0].label, "Caf\xe9 Vote");
  EXPECT_EQ(loaded.votes[0].address, "example.org/caf\xe9");
  EXPECT_EQ(loaded.votes[1].label, "Plain");
}

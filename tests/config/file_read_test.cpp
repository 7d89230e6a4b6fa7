// The client's own files: only regular files within the size limit are
// read, without ever blocking or reading for ever, and only regular files
// are replaced.
#include "config/file_read.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/file_replace.h"
#include "support/not_a_file.h"

namespace fs = std::filesystem;

namespace {

class file_read_test : public ::testing::Test {
 protected:
  file_read_test() {
    std::string tmpl = (fs::temp_directory_path() / "varnholm-read-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = tmpl;
  }
  ~file_read_test() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static std::string content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_;
};

}  // namespace

TEST_F(file_read_test, OnlyRegularFilesWithinTheLimitAreRead) {
  std::ofstream(root_ / "small") << "12345678";
  std::ofstream(root_ / "large") << "123456789";
  fs::create_symlink(root_ / "small", root_ / "link-to-small");
  struct row {
    const char* name;
    file_read_result result;
    const char* bytes;
  };
  const row rows[] = {
      {"small", file_read_result::ok, "12345678"},
      {"link-to-small", file_read_result::ok, "12345678"},
      {"large", file_read_result::too_large, ""},
      {"absent", file_read_result::missing, ""},
      {"small/below", file_read_result::missing, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = "left over";
    EXPECT_EQ(read_settings_file((root_ / r.name).string(), out, 8), r.result);
    EXPECT_EQ(out, r.bytes);
  }
  for (not_a_file_kind k : not_a_file_kinds()) {
    SCOPED_TRACE(name_of(k));
    const fs::path path = root_ / ("entry-" + std::to_string(int(k)));
    ASSERT_TRUE(make_not_a_file(k, path));
    std::string out;
    EXPECT_EQ(read_settings_file(path.string(), out), file_read_result::not_a_file);
    EXPECT_TRUE(out.empty());
  }
}

// A file grown past the limit is moved aside under a free name, never over
// an earlier copy; what is not a file stays where it is. Both are told.
TEST_F(file_read_test, OversizedFileIsSetAsideAndWhatIsNotAFileStays) {
  const fs::path path = root_ / "varnholm.cfg";
  std::ofstream(root_ / "varnholm.cfg.bad") << "an earlier copy";
  std::ofstream(path) << "123456789";
  std::string out;
  bool moved = false;
  std::vector<std::string> notices;
  EXPECT_EQ(read_or_set_aside(path.string(), out, moved, notices, 8), file_read_result::too_large);
  EXPECT_TRUE(moved);
  EXPECT_FALSE(fs::exists(path)) << "the name is free for a new file";
  EXPECT_EQ(content(root_ / "varnholm.cfg.bad.2"), "123456789");
  EXPECT_EQ(content(root_ / "varnholm.cfg.bad"), "an earlier copy");

  ASSERT_TRUE(make_not_a_file(not_a_file_kind::pipe, path));
  EXPECT_EQ(read_or_set_aside(path.string(), out, moved, notices, 8), file_read_result::not_a_file);
  EXPECT_FALSE(moved);
  EXPECT_TRUE(is_kind(not_a_file_kind::pipe, path));
  EXPECT_EQ(notices,
            (std::vector<std::string>{"'" + path.string() + "' was too large to read; it was moved to '" +
                                          path.string() + ".bad.2' and a new one is written.",
                                      "'" + path.string() + "' is not a file; it is left as it is and not written over."}));
}

// A pipe, a folder, or a link to a pipe under the name is never replaced by
// a file of ours: the rename would put the file in its place.
TEST_F(file_read_test, ReplacementLeavesWhatIsNotAFile) {
  const fs::path pipe = root_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, root_ / "link-to-pipe");
  fs::create_directory(root_ / "folder");
  for (const char* name : {"pipe", "link-to-pipe", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(replace_file_contents((root_ / name).string(), "new bytes"));
  }
  EXPECT_TRUE(is_kind(not_a_file_kind::pipe, pipe));
  EXPECT_TRUE(fs::is_symlink(root_ / "link-to-pipe"));
  EXPECT_TRUE(fs::is_directory(root_ / "folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 3) << "no temporary file left";
}

// The world list: its file read tolerantly entry by entry, bad entries
// refused with a reason, a damaged file set aside, and what is written read
// back the same.
#include "worlds/world_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Wraps the given world elements in an XML prolog and a worlds root, so each case varies only in
// its entries.
std::string file_with(std::string_view worlds) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\n<worlds>\n" + std::string(worlds) + "</worlds>\n";
}

// A world that exercises escaping (ampersand and angle brackets in the name), TLS, a non-default
// charset and two characters, one flagged true and one false.
world_entry aldric_world() {
  world_entry w;
  w.name = "Home & <away>";
  w.host = "mud.example.net";
  w.port = 4443;
  w.tls = true;
  w.charset = world_charset::utf8;
  w.characters = {{"Aldric", true}, {"Bera2", false}};
  return w;
}

// Each test gets its own fresh temporary directory, removed with all its content afterwards;
// remove_all takes an error_code so a failed cleanup never throws from the destructor.
class world_store_test : public ::testing::Test {
 protected:
  world_store_test() {
    std::string tmpl = (fs::temp_directory_path() / "varnholm-worlds-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = tmpl;
  }
  ~world_store_test() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Reads a file's exact bytes in binary mode, so no newline translation hides a difference; a
  // missing file gives an empty string.
  static std::string content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string path() const { return (root_ / "worlds.xml").string(); }
  fs::path root_;
};

}  // namespace

TEST(world_list, WrittenListReadsBackTheSame) {
  const std::vector<world_entry> worlds = {aldric_world(), default_worlds({"game.example", 23, false}, 4000)[1]};
  const std::string bytes = world_file_bytes(worlds);
  const world_file_contents back = parse_world_file(bytes);
  EXPECT_FALSE(back.damaged);
  EXPECT_TRUE(back.notices.empty());
  EXPECT_EQ(back.worlds, worlds);
  // Writing the parsed list again must give identical bytes, so the format round-trips in both
  // directions.
  EXPECT_EQ(world_file_bytes(back.worlds), bytes);
  EXPECT_NE(bytes.find("<name>Home &amp; &lt;away&gt;</name>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<charset>UTF-8</charset>"), std::string::npos) << bytes;
}

TEST(world_list, EntriesAreReadOneByOneAndBadOnesRefused) {
  struct row {
    const char* why;
    std::string world;
    size_t kept;
    const char* notice;  // part of the one notice, or null for none
  };
  // Each row is a separate file with one world; kept is how many worlds survive, and a refused or
  // repaired entry must yield exactly one notice containing the given phrase.
  const std::vector<row> rows = {
      {"a plain world, defaults for what is missing", "<world><name>A</name><host>h</host><port>23</port></world>", 1,
       nullptr},
      {"port 0", "<world><name>A</name><host>h</host><port>0</port></world>", 0, "1 to 65535"},
      {"port 65536", "<world><name>A</name><host>h</host><port>65536</port></world>", 0, "1 to 65535"},
      {"port not a number", "<world><name>A</name><host>h</host><port>ten</port></world>", 0, "1 to 65535"},
      {"empty host", "<world><name>A</name><host></host><port>23</port></world>", 0, "needs a host"},
      {"no host at all", "<world><name>A</name><port>23</port></world>", 0, "needs a host"},
      {"no name", "<world><host>h</host><port>23</port></world>", 0, "needs a name"},
      {"unknown charset falls back", "<world><name>A</name><host>h</host><port>23</port><charset>koi8</charset></world>",
       1, "unknown"},
      {"a character with a blank in the name",
       "<world><name>A</name><host>h</host><port>23</port><character><name>Al dric</name></character></world>", 1,
       "letters and digits"},
      {"unknown elements are skipped",
       "<world><name>A</name><colour><x>1</x></colour><host>h</host><port>23</port></world><other>1</other>", 1,
       nullptr},
  };
  for (const row& r : rows) {
    const world_file_contents got = parse_world_file(file_with(r.world));
    EXPECT_FALSE(got.damaged) << r.why;
    EXPECT_EQ(got.worlds.size(), r.kept) << r.why;
    if (r.notice) {
      ASSERT_EQ(got.notices.size(), 1u) << r.why;
      EXPECT_NE(got.notices[0].find(r.notice), std::string::npos) << r.why << ": " << got.notices[0];
    } else {
      EXPECT_TRUE(got.notices.empty()) << r.why << ": " << got.notices[0];
    }
  }
  // The koi8 row above only checks the notice; this reparse checks that the entry is kept, with
  // latin1 as the fallback charset.
  const world_file_contents charset = parse_world_file(
      file_with("<world><name>A</name><host>h</host><port>23</port><charset>koi8</charset></world>"));
  ASSERT_EQ(charset.worlds.size(), 1u);
  EXPECT_EQ(charset.worlds[0].charset, world_charset::latin1);
}

TEST(world_list, PortsAndProblemsAsTheDialogChecksThem) {
  struct row {
    const char* text;
    bool ok;
    int port;
  };
  // Only plain decimal digits within 1 to 65535 pass; a sign, trailing letters, an empty string or
  // too many digits fail.
  for (const row& r : {row{"1", true, 1}, row{"65535", true, 65535}, row{"0", false, 0}, row{"65536", false, 0},
                       row{"", false, 0}, row{"23x", false, 0}, row{"-1", false, 0}, row{"123456", false, 0}}) {
    int port = 0;
    EXPECT_EQ(parse_port(r.text, port), r.ok) << r.text;
    // On failure the output is not checked, so no value is promised for it.
    if (r.ok) {
      EXPECT_EQ(port, r.port) << r.text;
    }
  }
  world_entry w = aldric_world();
  EXPECT_EQ(world_problem(w), "");
  // A host carrying its own :port suffix is a problem even though the port field is valid.
  w.host = "mud.example.net:4000";
  EXPECT_NE(world_problem(w), "") << "the port goes in its own field";
  EXPECT_EQ(character_problem("Aldric7"), "");
  EXPECT_NE(character_problem("../x"), "");
}

TEST(world_list, DamagedDocumentsAreDamaged) {
  // Empty input, non-XML, a wrong root element and a missing closing root tag each mark the whole
  // file damaged, unlike the per-entry refusals above.
  for (const char* bytes : {"", "not xml at all", "<?xml?>\n<profiles><world></world></profiles>",
                            "<?xml?>\n<worlds><world><name>A</name><host>h</host><port>23</port></world>"})
    EXPECT_TRUE(parse_world_file(bytes).damaged) << bytes;
}

TEST_F(world_store_test, MissingFileGivesTheDefaultsAndSavingWritesThem) {
  const std::vector<world_entry> defaults = default_worlds({"game.example", 23, false}, 4000);
  world_store store(path());
  // With no file at the path, load takes the defaults it is given and raises no notice.
  store.load(defaults);
  EXPECT_EQ(store.worlds(), defaults);
  EXPECT_TRUE(store.take_notices().empty());
  EXPECT_EQ(defaults[0].charset, world_charset::latin1);
  EXPECT_EQ(defaults[1].host, "127.0.0.1");
  EXPECT_EQ(defaults[1].port, 4000);
  store.worlds().push_back(aldric_world());
  ASSERT_TRUE(store.save());
  EXPECT_EQ(content(path()), world_file_bytes(store.worlds()));
  world_store again(path());
  // Loading with no defaults proves the list came from the saved file.
  again.load({});
  EXPECT_EQ(again.worlds(), store.worlds());
}

TEST_F(world_store_test, DamagedFileIsSetAsideAndTheDefaultsReturn) {
  const std::string damaged = "<?xml version=\"1.0\"?>\n<worlds><world><name>A</name><host>h";
  std::ofstream(path(), std::ios::binary) << damaged;
  const std::vector<world_entry> defaults = default_worlds({"game.example", 23, false}, 4000);
  world_store store(path());
  store.load(defaults);
  EXPECT_EQ(store.worlds(), defaults);
  const std::vector<std::string> notices = store.take_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("worlds.xml.bad"), std::string::npos) << notices[0];
  // The damaged file is moved aside byte for byte to worlds.xml.bad, the original path no longer
  // exists, and the single notice names the new file.
  EXPECT_EQ(content(path() + ".bad"), damaged);
  EXPECT_FALSE(fs::exists(path()));
}

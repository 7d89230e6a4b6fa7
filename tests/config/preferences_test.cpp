// The preferences store: the configuration file as written and as read back
// (damaged files included), the key/value store entries, profile selection at
// login, and saving that never loses the previous file.
#include "config/preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <vector>
#include <unistd.h>

#include "common/random.h"
#include "config/file_read.h"
#include "config/file_replace.h"
#include "config/key_value_store.h"
#include "support/member_count.h"
#include "support/not_a_file.h"

namespace fs = std::filesystem;

namespace {

// Every written file begins with this declaration and one blank line; cfg and the expected file
// text both depend on this exact prefix.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\n";

// A configuration file: the root holding an optional current profile name and
// the given body.
std::string cfg(const char* current_name, const std::string& body) {
  std::string s = declaration + "<system_config_list>\n";
  // A null name leaves out curr_config altogether, which loading treats like NO_NAME.
  if (current_name) s += std::string("<curr_config>") + current_name + "</curr_config>\n";
  return s + body + "</system_config_list>\n\n";
}

// The settings text is spliced in unescaped, so callers must pass well-formed element text.
std::string single(const std::string& name, const std::string& settings = "") {
  return "<single_config><name>" + name + "</name>" + settings + "</single_config>\n";
}

// Sets an environment variable for the life of the object.
class scoped_env {
 public:
  // Unlike the other test's helper, this one always sets a value. The optional records whether an
  // earlier value existed, so the destructor can unset the variable instead of setting it empty.
  scoped_env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Every test gets its own directories; the real home is never touched.
class pref_fixture : public ::testing::Test {
 protected:
  // Members are built in declaration order. root_ must come first because home_, xdg_ and dir_ are
  // built from it, and HOME and XDG_CONFIG_HOME are redirected before any preferences code runs.
  pref_fixture()
      : root_(make_root()),
        home_("HOME", (root_ / "home").string()),
        xdg_("XDG_CONFIG_HOME", (root_ / "xdg").string()),
        dir_((root_ / "cfg").string()) {
    fs::create_directories(dir_);
    // A fresh load generates its identifier from the fixture's default-state generator.
    prefs.use_random(rng);
  }
  ~pref_fixture() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static fs::path make_root() {
    std::string tmpl = (fs::temp_directory_path() / "varnholm-pref-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    return tmpl;
  }

  // The resolver records the stored directory it is handed and always answers with the fixture's
  // cfg folder, so no load depends on the stored value.
  directory_resolver resolver() {
    return [this](const std::string& stored) -> std::optional<std::string> {
      stored_dir_seen = stored;
      return dir_;
    };
  }
  void load() { prefs.load(kv, resolver()); }
  // The settings file name inside the resolved directory.
  std::string cfg_path() const { return dir_ + "/varnholm.cfg"; }
  void write_cfg(const std::string& bytes) {
    std::ofstream(cfg_path(), std::ios::binary) << bytes;
  }
  std::string read_cfg() const {
    std::ifstream in(cfg_path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Sorted names let a test compare the whole folder with one vector, which catches any stray
  // temporary or backup file.
  std::vector<std::string> dir_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A store loaded afresh from what is on disk now.
  preferences reloaded() {
    // It shares rng and kv with the fixture, so it reads exactly what the last save left on disk
    // and in the store.
    preferences p;
    p.use_random(rng);
    p.load(kv, resolver());
    return p;
  }

  fs::path root_;
  scoped_env home_;
  scoped_env xdg_;
  std::string dir_;
  std::string stored_dir_seen;
  random_generator rng;
  memory_key_value_store kv;
  preferences prefs;
};

// These empty subclasses only group the tests by topic; each uses the fixture unchanged.
class PrefSave : public pref_fixture {};
class PrefLoad : public pref_fixture {};
class PrefKeyValue : public pref_fixture {};
class PrefUuid : public pref_fixture {};
class PrefPopup : public pref_fixture {};
class ProfileSelect : public pref_fixture {};

// These are the exact bytes one saved profile must produce. They show four spaces of indentation
// per level, the ampersand in the font escaped, all settings in a fixed order, and a trailing
// blank line.
const std::string one_profile_file = R"xml(<?xml version="1.0" encoding="ISO-8859-1"?>

<system_config_list>
    <curr_config>Aldric</curr_config>
    <system_audio_enable>1</system_audio_enable>
    <single_config>
        <name>Aldric</name>
        <font>Mono &amp; Sans 10</font>
        <font_size>10</font_size>
        <keypad_walking>1</keypad_walking>
        <url_hotlinking>1</url_hotlinking>
        <compact_mode>0</compact_mode>
        <local_echo>1</local_echo>
        <cmd_separator>1</cmd_separator>
        <cmd_pushthrough>0</cmd_pushthrough>
        <hint_button_enable>1</hint_button_enable>
        <direction_button_enable>0</direction_button_enable>
        <fkey_button_display>0</fkey_button_display>
        <button_tooltips>0</button_tooltips>
        <status_bar>0</status_bar>
        <sky_bar>1</sky_bar>
        <exp_display>1</exp_display>
        <hpbar_enable>1</hpbar_enable>
        <hp_display>0</hp_display>
        <enemy_hpbar_enable>1</enemy_hpbar_enable>
        <enemy_hp_display>1</enemy_hp_display>
        <group_status_display>1</group_status_display>
        <popup_display>1</popup_display>
        <locking_scrollback_enable>0</locking_scrollback_enable>
        <mw_scrollbar_enable>1</mw_scrollbar_enable>
        <current_layout>2</current_layout>
        <current_theme>40</current_theme>
        <current_background_theme>70</current_background_theme>
        <font_colors_setting>0</font_colors_setting>
        <theme_bg_setting>3</theme_bg_setting>
        <automap_docked>1</automap_docked>
        <automap_display>1</automap_display>
        <automap_size>11</automap_size>
        <input_height>48</input_height>
        <channel_window_enable>0</channel_window_enable>
        <channel_window_height>25</channel_window_height>
        <channel_window_dupe>1</channel_window_dupe>
        <colorflash_enable>1</colorflash_enable>
        <scrollback_lines>20000</scrollback_lines>
        <reconnect>1</reconnect>
        <connect_dialog_at_start>0</connect_dialog_at_start>
        <log_always>0</log_always>
        <log_format>0</log_format>
        <log_timestamps>0</log_timestamps>
        <server_charset>0</server_charset>
        <split_scrollback>1</split_scrollback>
        <command_stacking>0</command_stacking>
        <scripts_system_access>0</scripts_system_access>
        <high_contrast>0</high_contrast>
        <speech_rate>0</speech_rate>
        <speech_pitch>0</speech_pitch>
        <speech_volume>0</speech_volume>
        <speech_voice>0</speech_voice>
        <speech_window_names>1</speech_window_names>
        <speech_health_below>0</speech_health_below>
        <speech_fights>0</speech_fights>
        <speech_popups>0</speech_popups>
        <speech_connection>0</speech_connection>
        <popup_window_list>
            <single_popup_window>
                <name>Chat</name>
                <x>10</x>
                <y>-20</y>
                <width>300</width>
                <height>200</height>
            </single_popup_window>
        </popup_window_list>
    </single_config>
</system_config_list>

)xml";

}  // namespace

// ---- the file as written

TEST_F(PrefSave, OneProfileWithOnePopupIsWrittenByteForByte) {
  // With no file, load yields one unnamed default profile, which select_profile then takes over
  // and names.
  load();  // first start: no file, empty key/value store
  prefs.select_profile("Aldric");
  // store_font sets both the font text and font_size.
  prefs.store_font("Mono & Sans 10", 10);
  prefs.set(&profile::status_bar, 0);
  prefs.set(&profile::current_theme, 40);
  // The popup fields are name, x, y, width and height, in the order they appear in the expected
  // text; the negative y must survive.
  prefs.store_popup_geometry({"Chat", 10, -20, 300, 200});
  ASSERT_TRUE(prefs.save(kv));
  EXPECT_EQ(read_cfg(), one_profile_file);
  // Only the settings file remains in the folder: the save leaves no temporary or backup file.
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"varnholm.cfg"});

  // Read back and written again: the same bytes.
  preferences again = reloaded();
  ASSERT_NE(again.current(), nullptr);
  EXPECT_EQ(again.current()->name, "Aldric");
  EXPECT_EQ(again.current()->font, "Mono & Sans 10");
  // config_file_bytes renders the state without writing it, so equality shows that loading and
  // rendering again gives the same bytes.
  EXPECT_EQ(again.config_file_bytes(), one_profile_file);
}

// Every field of a profile, each away from its default, comes back from
// the file as it was saved: a setting some list leaves out is not written,
// not read or not accepted, and fails here. The values are set through the
// list of settings, apart from the settings table.
TEST_F(PrefSave, EveryFieldOfAProfileSurvivesSaveAndLoad) {
  load();
  prefs.select_profile("Aldric");
  profile& p = *prefs.current();
  const profile defaults;
  // The macro below sets each listed field one step from its default, e.g. 0 becomes 1 and
  // font_size 10 becomes 9. integers counts the expansions.
  size_t integers = 0;
  // A value next to the default lies within every accepted range.
#define VARNHOLM_SETTING(key, ...)                  \
  p.key = defaults.key == 0 ? 1 : defaults.key - 1; \
  ++integers;
#include "config/settings_list.h"
#undef VARNHOLM_SETTING
  // With name, font and popups, the list must account for every field counted by member_count. A
  // field added to profile but missing from the list fails here.
  ASSERT_EQ(integers + 3, member_count<profile>()) << "a field is set neither here nor as name, font or popups";
  p.font = "Serif Bold 13";
  // Two records, one with a negative y, check that signs and record order both survive.
  p.popups = {{"Chat", 10, -20, 300, 200}, {"Tells", 0, 5, 120, 90}};
  ASSERT_TRUE(prefs.save(kv));

  const preferences back = reloaded();
  ASSERT_NE(back.current(), nullptr);
  const profile& q = *back.current();
  EXPECT_EQ(q.name, "Aldric");
// The same list expands again, now into one comparison per field that names its key on failure.
#define VARNHOLM_SETTING(key, ...) EXPECT_EQ(q.key, p.key) << #key;
#include "config/settings_list.h"
#undef VARNHOLM_SETTING
  // Whole-profile equality then covers the fields the list does not, namely font and popups.
  EXPECT_TRUE(q == p) << "the font or a popup record changed";
}

TEST_F(PrefSave, FirstStartThenLoginSavesTheNamedProfile) {
  load();
  // A first start gives exactly one profile with an empty name, and current_name is empty too.
  ASSERT_EQ(prefs.profiles().size(), 1u);
  EXPECT_EQ(prefs.current_name, "");
  EXPECT_EQ(prefs.current()->name, "");
  prefs.select_profile("Aldric");
  ASSERT_TRUE(prefs.save(kv));
  const std::string text = read_cfg();
  EXPECT_NE(text.find("    <curr_config>Aldric</curr_config>\n"), std::string::npos);
  EXPECT_NE(text.find("        <name>Aldric</name>\n"), std::string::npos);
  // find and rfind agree only when the tag occurs once, so the renamed default profile is saved
  // once and not twice.
  EXPECT_EQ(text.find("<single_config>"), text.rfind("<single_config>"));
}

// ---- damaged and unusual files

TEST_F(PrefLoad, DamagedAndUnusualFiles) {
  // Each case writes its file, or none, loads it into the same prefs, and runs its own check on
  // the result.
  struct file_case {
    const char* what;
    std::optional<std::string> file;  // nothing: no file at all
    std::function<void(const preferences&)> check;
  };
  // Nothing usable gives one unnamed profile with defaults: font_size 10 and sound on.
  const auto only_default_unnamed = [](const preferences& p) {
    ASSERT_EQ(p.profiles().size(), 1u);
    EXPECT_EQ(p.current_name, "");
    EXPECT_EQ(p.current()->name, "");
    EXPECT_EQ(p.current()->font_size, 10);
    EXPECT_EQ(p.system_audio_enable, 1);
  };
  // The truncation cases cut this text at fixed offsets into its sky_bar element.
  const std::string full_aldric = cfg("Aldric", single("Aldric", "<font_size>14</font_size><status_bar>0</status_bar>"
                                                                 "<sky_bar>0</sky_bar>"));
  const file_case cases[] = {
      {"missing file", std::nullopt, only_default_unnamed},
      {"empty file", "", only_default_unnamed},
      {"declaration only", declaration, only_default_unnamed},
      {"truncated in the middle of an element",
       full_aldric.substr(0, full_aldric.find("<sky_bar>") + 5),
       [](const preferences& p) {
         // The cut falls five characters into the sky_bar tag, at '<sky_'. Values read before the
         // cut are kept, so a truncated document is salvaged rather than rejected.
         ASSERT_EQ(p.profiles().size(), 1u);
         EXPECT_EQ(p.current()->name, "Aldric");
         EXPECT_EQ(p.current()->font_size, 14);
         EXPECT_EQ(p.current()->status_bar, 0);
         EXPECT_EQ(p.current()->sky_bar, 1);  // the damaged element keeps its default
       }},
      {"truncated inside a text",
       full_aldric.substr(0, full_aldric.find("<sky_bar>") + 9),
       [](const preferences& p) { EXPECT_EQ(p.current()->sky_bar, 1); }},
      {"number elements holding text",
       cfg("A", single("A", "<font_size>big</font_size><automap_size>12abc</automap_size>"
                            "<status_bar></status_bar><input_height> 60</input_height>")),
       [](const preferences& p) {
         // 'big' keeps the default 10, and '12abc' keeps its leading number 12. An empty element
         // keeps the default 1. ' 60' with a leading blank is rejected and leaves 48, although 60
         // is accepted elsewhere.
         EXPECT_EQ(p.current()->font_size, 10);
         EXPECT_EQ(p.current()->automap_size, 12);
         EXPECT_EQ(p.current()->status_bar, 1);
         EXPECT_EQ(p.current()->input_height, 48);
       }},
      {"out-of-range values",
       cfg("A", single("A", "<font_size>200</font_size><input_height>10</input_height>"
                            "<channel_window_height>90</channel_window_height>"
                            "<group_status_display>5</group_status_display><current_layout>7</current_layout>"
                            "<keypad_walking>3</keypad_walking><status_bar>2</status_bar>") +
                    single("B", "<current_layout>-1</current_layout>")),
       [](const preferences& p) {
         // The results differ by field. font_size 200, input_height 10, channel_window_height 90,
         // current_layout 7 and keypad_walking 3 end at the values shown, while
         // group_status_display 5 and status_bar 2 both end at 0. Profile B's layout -1 ends at 0,
         // not at A's 2.
         const profile& a = p.profiles()[0];
         EXPECT_EQ(a.font_size, 10);
         EXPECT_EQ(a.input_height, 48);
         EXPECT_EQ(a.channel_window_height, 25);
         EXPECT_EQ(a.group_status_display, 0);
         EXPECT_EQ(a.current_layout, 2);
         EXPECT_EQ(a.keypad_walking, 1);
         EXPECT_EQ(a.status_bar, 0);
         EXPECT_EQ(p.profiles()[1].current_layout, 0);
       }},
      {"unknown elements at every level",
       declaration + "<preamble><x>1</x></preamble>\n<test1>ignored</test1>\n<system_config_list>\n"
                     "<future>7</future><curr_config>A</curr_config><deep><a><b>c</b></a></deep>"
                     "<system_audio_enable>0</system_audio_enable>"
                     "<single_config><name>A</name><new_key><sub>1</sub></new_key><font_size>12</font_size>"
                     "<popup_window_list><other>1</other><single_popup_window><name>Chat</name><z>3</z>"
                     "<x>5</x><frame><w>1</w></frame><height>9</height></single_popup_window>"
                     "</popup_window_list><sky_bar>0</sky_bar></single_config>"
                     "<after>1</after></system_config_list>\n<trailer>1</trailer>\n",
       [](const preferences& p) {
         // Unknown elements are skipped together with their subtrees at every depth, including
         // inside a popup record, and the known elements around them are still read.
         ASSERT_EQ(p.profiles().size(), 1u);
         EXPECT_EQ(p.system_audio_enable, 0);
         const profile& a = *p.current();
         EXPECT_EQ(a.name, "A");
         EXPECT_EQ(a.font_size, 12);
         EXPECT_EQ(a.sky_bar, 0);
         ASSERT_EQ(a.popups.size(), 1u);
         EXPECT_EQ(a.popups[0].name, "Chat");
         EXPECT_EQ(a.popups[0].x, 5);
         EXPECT_EQ(a.popups[0].height, 9);
       }},
      {"capitalised element names with attributes",
       declaration + "<SYSTEM_CONFIG_LIST version=\"3\">\n<Curr_Config lang=\"en\">Bryn</CURR_CONFIG>\n"
                     "<Single_Config id=\"1\"><NAME a=\"b\">Bryn</NAME><Font_Size unit=\"pt\">12</Font_Size>"
                     "</SINGLE_CONFIG></System_Config_List>\n",
       [](const preferences& p) {
         // Element names match without regard to case, a closing tag may differ in case from its
         // opening tag, and attributes are ignored.
         ASSERT_EQ(p.profiles().size(), 1u);
         EXPECT_EQ(p.current_name, "Bryn");
         EXPECT_EQ(p.current()->name, "Bryn");
         EXPECT_EQ(p.current()->font_size, 12);
       }},
      {"NO_NAME adds an unnamed profile", cfg("NO_NAME", single("Aldric")),
       [](const preferences& p) {
         // NO_NAME is a marker and not a name. The named profile stays, and a second, unnamed
         // profile is appended and made current.
         ASSERT_EQ(p.profiles().size(), 2u);
         EXPECT_EQ(p.current_name, "");
         EXPECT_EQ(p.current(), &p.profiles()[1]);
       }},
      {"no curr_config behaves as NO_NAME", cfg(nullptr, single("Aldric")),
       [](const preferences& p) {
         ASSERT_EQ(p.profiles().size(), 2u);
         EXPECT_EQ(p.current()->name, "");
       }},
      {"decimal name selects the unnamed profile",
       cfg("3", single("Aldric") + single("", "<font_size>12</font_size>")),
       [](const preferences& p) {
         // A decimal current name such as '3' selects the existing unnamed profile instead of
         // adding one.
         EXPECT_EQ(p.current_name, "");
         EXPECT_EQ(p.current(), &p.profiles()[1]);
         EXPECT_EQ(p.current()->font_size, 12);
       }},
      {"decimal name without an unnamed profile selects the first", cfg("-1", single("Aldric") + single("Bryn")),
       [](const preferences& p) {
         // With no unnamed profile, a decimal name such as '-1' falls back to the first profile,
         // and current_name becomes that profile's name.
         EXPECT_EQ(p.current_name, "Aldric");
         EXPECT_EQ(p.current(), &p.profiles()[0]);
       }},
      {"name matching no profile selects the first", cfg("Zed", single("Aldric") + single("Bryn")),
       [](const preferences& p) {
         // An unknown name selects the first profile and creates none.
         ASSERT_EQ(p.profiles().size(), 2u);
         EXPECT_EQ(p.current_name, "Aldric");
         EXPECT_EQ(p.current(), &p.profiles()[0]);
       }},
      {"names are compared with case", cfg("bryn", single("Aldric") + single("Bryn")),
       [](const preferences& p) { EXPECT_EQ(p.current()->name, "Aldric"); }},
      {"name with no profiles at all", cfg("Zed", ""), only_default_unnamed},
      {"duplicate names: the later settings win in place",
       cfg("Bryn", single("Aldric", "<font_size>12</font_size>") + single("Bryn") +
                       single("Aldric", "<font_size>16</font_size>")),
       [](const preferences& p) {
         // A repeated name adds no profile. The later Aldric's settings replace the earlier one's
         // in its original position, ahead of Bryn.
         ASSERT_EQ(p.profiles().size(), 2u);
         EXPECT_EQ(p.profiles()[0].name, "Aldric");
         EXPECT_EQ(p.profiles()[0].font_size, 16);
         EXPECT_EQ(p.current()->name, "Bryn");
       }},
      {"sound switch keeps bit 0", cfg("A", "<system_audio_enable>2</system_audio_enable>" + single("A")),
       [](const preferences& p) { EXPECT_EQ(p.system_audio_enable, 0); }},
  };
  // Removing the previous file and reloading the same object also checks that each load discards
  // the previous case's state.
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(cfg_path());
    if (c.file) write_cfg(*c.file);
    load();
    ASSERT_NE(prefs.current(), nullptr);
    c.check(prefs);
  }
}

// What load settled is what is saved: one Aldric with font_size 16, and curr_config rewritten from
// Zed to Aldric.
TEST_F(PrefLoad, DuplicatesAndUnknownNamesAreSettledInTheSavedFile) {
  write_cfg(cfg("Zed", single("Aldric", "<font_size>12</font_size>") + single("Bryn") +
                           single("Aldric", "<font_size>16</font_size>")));
  load();
  ASSERT_TRUE(prefs.save(kv));
  const std::string text = read_cfg();
  EXPECT_NE(text.find("<curr_config>Aldric</curr_config>"), std::string::npos);
  EXPECT_EQ(text.find("<name>Aldric</name>"), text.rfind("<name>Aldric</name>"));
  EXPECT_NE(text.find("<font_size>16</font_size>"), std::string::npos);
  EXPECT_EQ(text.find("<font_size>12</font_size>"), std::string::npos);
}

// Older element names are translated on load. A nonzero use_new_layout gives layout 1 and zero
// gives 0, even after a current_layout of 2, while text leaves the default 2. The nonzero color
// flags select font_colors_setting 1, 2 or 3 (bright, zmud, gmud), and a zero flag leaves an
// earlier value alone.
TEST_F(PrefLoad, LegacyElementsAreFoldedIntoTodaysSettings) {
  struct legacy_case {
    std::string elements;
    int32_t layout;
    int32_t font_colors;
  };
  const legacy_case cases[] = {
      {"<use_new_layout>5</use_new_layout>", 1, 0},
      {"<current_layout>2</current_layout><use_new_layout>0</use_new_layout>", 0, 0},
      {"<use_new_layout>x</use_new_layout>", 2, 0},
      {"<bright_color_display>1</bright_color_display>", 2, 1},
      {"<zmud_color_display>1</zmud_color_display>", 2, 2},
      {"<gmud_color_display>7</gmud_color_display>", 2, 3},
      {"<font_colors_setting>2</font_colors_setting><bright_color_display>0</bright_color_display>", 2, 2},
      {"<Use_New_Layout v=\"1\">1</Use_New_Layout>", 1, 0},
  };
  for (const legacy_case& c : cases) {
    SCOPED_TRACE(c.elements);
    write_cfg(cfg("A", single("A", c.elements)));
    load();
    EXPECT_EQ(prefs.current()->current_layout, c.layout);
    EXPECT_EQ(prefs.current()->font_colors_setting, c.font_colors);
  }

  // With all four older elements present, the nonzero zmud flag gives 2 and the zero flags after
  // it change nothing; the save then writes only today's names.
  write_cfg(cfg("A", single("A", "<use_new_layout>5</use_new_layout><zmud_color_display>1</zmud_color_display>"
                                 "<bright_color_display>0</bright_color_display>"
                                 "<gmud_color_display>0</gmud_color_display>")));
  load();
  ASSERT_TRUE(prefs.save(kv));
  const std::string text = read_cfg();
  for (const char* gone : {"use_new_layout", "bright_color_display", "zmud_color_display", "gmud_color_display"}) {
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  }
  EXPECT_NE(text.find("<current_layout>1</current_layout>"), std::string::npos);
  EXPECT_NE(text.find("<font_colors_setting>2</font_colors_setting>"), std::string::npos);
}

TEST_F(PrefLoad, UnreadableFileLoadsDefaultsAndIsNotOverwritten) {
  // A directory stands under the file's name. The folder inside it shows whether a later save
  // removed and replaced it.
  fs::create_directory(cfg_path());  // present, but no file to read
  fs::create_directory(cfg_path() + "/keep");
  load();
  ASSERT_EQ(prefs.profiles().size(), 1u);
  EXPECT_EQ(prefs.current()->name, "");
  // Because the load found no readable file here, save refuses and returns false.
  EXPECT_FALSE(prefs.save(kv));
  EXPECT_TRUE(fs::is_directory(cfg_path() + "/keep"));
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"varnholm.cfg"});
}

// A pipe or a link to an endless device under the file's name neither
// blocks the start nor is read for ever: it is told of, the defaults load,
// and it is never written over.
TEST_F(PrefLoad, WhatIsNotAFileLoadsDefaultsIsToldAndIsNotOverwritten) {
  // Each kind gets a fresh preferences object, so the notices from one pass cannot appear in the
  // next.
  for (not_a_file_kind k : not_a_file_kinds()) {
    SCOPED_TRACE(name_of(k));
    ASSERT_TRUE(make_not_a_file(k, cfg_path()));
    preferences p;
    p.use_random(rng);
    p.load(kv, resolver());
    ASSERT_EQ(p.profiles().size(), 1u);
    EXPECT_EQ(p.current()->font_size, 10);
    // take_notices returns the messages gathered during the load, exactly one here.
    EXPECT_EQ(p.take_notices(),
              std::vector<std::string>{"'" + cfg_path() + "' is not a file; it is left as it is and not written over."});
    EXPECT_FALSE(p.save(kv));
    EXPECT_TRUE(is_kind(k, cfg_path()));
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"varnholm.cfg"});
    // The entry is removed so the next kind can be created under the same name.
    fs::remove(cfg_path());
  }
}

TEST_F(PrefLoad, LoadingAgainReplacesEverything) {
  write_cfg(cfg("A", single("A") + single("B")));
  load();
  // Two loads give two profiles, not four, because each load replaces all earlier state.
  load();
  EXPECT_EQ(prefs.profiles().size(), 2u);
  EXPECT_EQ(prefs.current()->name, "A");
}

// ---- no configuration directory

TEST_F(PrefLoad, WithoutADirectoryThereIsNoProfile) {
  // The stored 'config_dir' entry still reaches the resolver, even though the resolver then
  // refuses.
  kv.write_text("config_dir", "/stored/dir");
  prefs.load(kv, [this](const std::string& stored) -> std::optional<std::string> {
    stored_dir_seen = stored;
    return std::nullopt;
  });
  EXPECT_EQ(stored_dir_seen, "/stored/dir");
  // Without a directory there is no profile. get returns 0, and set, reset_to_defaults and
  // select_profile return false, though select_profile still records the name.
  EXPECT_EQ(prefs.current(), nullptr);
  EXPECT_TRUE(prefs.profiles().empty());
  EXPECT_EQ(prefs.get(&profile::status_bar), 0);
  EXPECT_FALSE(prefs.set(&profile::status_bar, 0));
  EXPECT_FALSE(prefs.reset_to_defaults());
  EXPECT_FALSE(prefs.select_profile("Aldric"));
  EXPECT_EQ(prefs.current_name, "Aldric");
  EXPECT_TRUE(prefs.profiles().empty());
  // With the store emptied, the failed save writes no config_dir but still writes the identifier.
  kv.entries.clear();
  EXPECT_FALSE(prefs.save(kv));
  EXPECT_FALSE(kv.exists("config_dir"));
  EXPECT_TRUE(kv.exists("uuid"));
}

TEST_F(PrefLoad, PlatformDirectoryRuleWhenNothingIsStored) {
  // XDG_CONFIG_HOME points into this test's own folder.
  const std::string platform_dir = (root_ / "xdg" / "Varnholm").string();
  fs::create_directories(platform_dir);
  std::ofstream(platform_dir + "/varnholm.cfg", std::ios::binary) << cfg("Bryn", single("Bryn"));
  // The one-argument load uses the built-in directory rule, which with nothing stored takes
  // XDG_CONFIG_HOME/Varnholm, pointed here into the test's own folder.
  prefs.load(kv);
  ASSERT_EQ(prefs.config_dir, platform_dir);
  EXPECT_EQ(prefs.current()->name, "Bryn");
  prefs.save(kv);
  // The save records the chosen directory in the store, so the next start can pass it to the
  // resolver.
  EXPECT_EQ(kv.entries["config_dir"], platform_dir);
}

// ---- the key/value store

TEST_F(PrefKeyValue, FreshInstallationGeneratesIdentifierAndWritesDefaults) {
  // With an empty store, the resolver is handed an empty stored directory and a fresh DFLT
  // identifier is generated.
  load();
  EXPECT_EQ(stored_dir_seen, "");
  ASSERT_EQ(prefs.uuid.size(), 32u);
  EXPECT_EQ(prefs.uuid.substr(0, 4), "DFLT");
  EXPECT_EQ(prefs.uuid.find_first_not_of("0123456789abcdef", 4), std::string::npos);
  ASSERT_TRUE(prefs.save(kv));
  // A save writes exactly these six entries. The three times start at 0 and the reminder count at
  // 1.
  const std::map<std::string, std::string> expected = {
      {"uuid", prefs.uuid},
      {"main_uuid_create_time", "0"},
      {"main_last_voting_time", "0"},
      {"main_last_voting_reminder_time", "0"},
      {"main_voting_reminders", "1"},
      {"config_dir", dir_},
  };
  EXPECT_EQ(kv.entries, expected);

  // The saved identifier is kept on the next start.
  const std::string first = prefs.uuid;
  load();
  EXPECT_EQ(prefs.uuid, first);
}

TEST_F(PrefKeyValue, StoredValuesAndOlderNames) {
  // A stored uuid longer than 32 characters is cut to 32. '(null)_' keys are older names for
  // 'main_' keys and are read only when the newer name is absent.
  kv.entries = {
      {"uuid", "0123456789abcdef0123456789abcdefTAIL-OF-40"},
      {"main_uuid_create_time", "1700000100"},
      {"(null)_last_voting_time", "1700000200"},  // only the older name
      {"main_last_voting_reminder_time", "1700000300"},
      {"(null)_last_voting_reminder_time", "5"},  // both: the newer one wins
      {"(null)_voting_reminders", "0"},
  };
  load();
  EXPECT_EQ(prefs.uuid, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(prefs.uuid_create_time, 1700000100);
  EXPECT_EQ(prefs.last_voting_time, 1700000200);
  EXPECT_EQ(prefs.last_voting_reminder_time, 1700000300);
  EXPECT_EQ(prefs.voting_reminders, 0);
  // An older entry is deleted once its value has been taken over; when the newer name already
  // existed, the older entry is left in place.
  EXPECT_FALSE(kv.exists("(null)_last_voting_time"));
  EXPECT_FALSE(kv.exists("(null)_voting_reminders"));
  EXPECT_TRUE(kv.exists("(null)_last_voting_reminder_time"));

  prefs.save(kv);
  // The values taken from older names are saved under the newer names.
  EXPECT_EQ(kv.entries["main_last_voting_time"], "1700000200");
  EXPECT_EQ(kv.entries["main_voting_reminders"], "0");
  EXPECT_EQ(kv.entries["uuid"], "0123456789abcdef0123456789abcdef");
}

TEST_F(PrefKeyValue, WithoutIdentifierTimesKeepDefaults) {
  // An empty uuid and a missing one are treated alike. A DFLT identifier is generated, the stored
  // times are ignored, and older-named entries are neither read nor removed.
  for (const char* uuid : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    kv.entries = {{"main_uuid_create_time", "99"}, {"(null)_last_voting_time", "98"}};
    if (uuid) kv.entries["uuid"] = uuid;
    load();
    EXPECT_EQ(prefs.uuid.substr(0, 4), "DFLT");
    EXPECT_EQ(prefs.uuid_create_time, 0);
    EXPECT_EQ(prefs.last_voting_time, 0);
    EXPECT_TRUE(kv.exists("(null)_last_voting_time"));
  }
}

TEST_F(PrefKeyValue, IdentifierIsCutAtControlBytesAndBlanks) {
  // The stored identifier ends at the first control byte or blank. If nothing is left, as with a
  // lone newline, a DFLT identifier is generated instead.
  kv.entries = {{"uuid", "abc\r\nquit"}};
  load();
  EXPECT_EQ(prefs.uuid, "abc");
  kv.entries = {{"uuid", "\n"}};
  load();
  EXPECT_EQ(prefs.uuid.substr(0, 4), "DFLT");
}

TEST_F(PrefKeyValue, LegacyProfileEntriesAreRemoved) {
  // These are profile entries under an older, numbered 'pf001_' scheme.
  const std::map<std::string, std::string> legacy_profile = {
      {"pf001_name", "Old"},           {"pf001_font", "f"},           {"pf001_font_size", "12"},
      {"pf001_button_display", "1"},   {"pf001_mini_hp_display", "1"}, {"pf001_use_new_layout", "1"},
      {"pf001_gmud_color_display", "0"}, {"pf001_input_height", "48"},
  };
  // These must survive every case: a pf001 key the older scheme never wrote, another profile
  // number, and a vote entry.
  const std::map<std::string, std::string> unrelated = {
      {"pf001_compact_mode", "1"},  // never written by older versions under this name
      {"pf002_name", "Other"},
      {"main_vote_menu0_name", "Site"},
  };
  struct legacy_case {
    const char* what;
    std::map<std::string, std::string> marker;
    bool profile_removed;
  };
  // A current-profile marker of 0 or 1, under either name, removes the pf001 entries; -1 or no
  // marker leaves them. The marker itself is removed every time.
  const legacy_case cases[] = {
      {"current profile number", {{"main_curr_config", "1"}}, true},
      {"older name of the number", {{"(null)_curr_config", "0"}}, true},
      {"no profile was current", {{"main_curr_config", "-1"}}, false},
      {"no marker at all", {}, false},
  };
  for (const legacy_case& c : cases) {
    SCOPED_TRACE(c.what);
    kv.entries = c.marker;
    kv.entries.insert(legacy_profile.begin(), legacy_profile.end());
    kv.entries.insert(unrelated.begin(), unrelated.end());
    load();
    EXPECT_FALSE(kv.exists("main_curr_config"));
    EXPECT_FALSE(kv.exists("(null)_curr_config"));
    for (const auto& [key, value] : legacy_profile) EXPECT_EQ(kv.exists(key), !c.profile_removed) << key;
    for (const auto& [key, value] : unrelated) EXPECT_TRUE(kv.exists(key)) << key;
  }

  // Without the old profile's name entry nothing of it is touched.
  kv.entries = {{"main_curr_config", "1"}, {"pf001_font", "f"}};
  // Without pf001_name nothing of pf001 is deleted, though the marker is still removed.
  load();
  EXPECT_FALSE(kv.exists("main_curr_config"));
  EXPECT_TRUE(kv.exists("pf001_font"));
}

TEST_F(PrefKeyValue, VoteEntriesAreReadAndWrittenAndUnlabelledOnesDeleted) {
  // Vote slots are numbered 0 to 7; the slot 8 entry is neither read nor touched on save.
  kv.entries = {
      {"main_vote_menu0_name", "Top Sites"}, {"main_vote_menu0_url", "top.example/vote"},
      {"main_vote_menu3_name", "Label Only"},
      {"main_vote_menu5_name", ""},          {"main_vote_menu5_url", "lost.example"},
      {"main_vote_menu8_name", "Beyond"},  // only eight entries exist
  };
  load();
  EXPECT_EQ(prefs.votes[0].label, "Top Sites");
  EXPECT_EQ(prefs.votes[0].address, "top.example/vote");
  EXPECT_EQ(prefs.votes[3].label, "Label Only");
  // A missing key reads as nullopt. An empty stored label also reads as no label, as slot 5 shows.
  EXPECT_EQ(prefs.votes[3].address, std::nullopt);
  EXPECT_EQ(prefs.votes[5].label, std::nullopt);
  EXPECT_EQ(prefs.votes[5].address, "lost.example");

  prefs.votes[0] = {};
  prefs.votes[7] = {"Last", "last.example"};
  prefs.votes[6] = {"", std::nullopt};  // an empty label still counts as one
  prefs.save(kv);
  // On save, a slot without a label has both entries deleted, even when it held an address. A
  // labelled slot writes both, with an empty address when none is set.
  for (const char* gone : {"main_vote_menu0_name", "main_vote_menu0_url", "main_vote_menu5_name",
                           "main_vote_menu5_url", "main_vote_menu1_name"}) {
    EXPECT_FALSE(kv.exists(gone)) << gone;
  }
  EXPECT_EQ(kv.entries["main_vote_menu3_name"], "Label Only");
  EXPECT_EQ(kv.entries["main_vote_menu3_url"], "");
  EXPECT_EQ(kv.entries["main_vote_menu6_name"], "");
  EXPECT_EQ(kv.entries["main_vote_menu7_name"], "Last");
  EXPECT_EQ(kv.entries["main_vote_menu7_url"], "last.example");
  EXPECT_EQ(kv.entries["main_vote_menu8_name"], "Beyond");
}

TEST_F(PrefKeyValue, TheMainWindowAndTheLogFolderAreKeptPerUser) {
  load();
  EXPECT_EQ(prefs.main_window, std::nullopt);
  EXPECT_EQ(prefs.log_folder, std::nullopt);
  // The fields are x, y, width, height and a flag; the negative x must survive the round trip.
  prefs.main_window = preferences::window_record{-20, 40, 1000, 700, true};
  prefs.log_folder = "/home/p/logs";
  ASSERT_TRUE(prefs.save(kv));
  load();
  EXPECT_EQ(prefs.main_window, (preferences::window_record{-20, 40, 1000, 700, true}));
  EXPECT_EQ(prefs.log_folder, "/home/p/logs");

  // A record that is not whole, or holds no size, is none.
  struct row {
    const char* key;
    const char* value;
  };
  // Each row damages one field of a good saved record. A zero or negative size, a non-number, or a
  // value too large for 32 bits makes the whole record absent.
  for (const row r : {row{"main_window_width", "0"}, row{"main_window_height", "-5"}, row{"main_window_x", "x"},
                      row{"main_window_y", "99999999999"}}) {
    memory_key_value_store copy;
    copy.entries = kv.entries;
    copy.entries[r.key] = r.value;
    // The swap puts the damaged copy in place for the load and then back, so every row starts from
    // the good record.
    kv.entries.swap(copy.entries);
    load();
    EXPECT_EQ(prefs.main_window, std::nullopt) << r.key << "=" << r.value;
    kv.entries.swap(copy.entries);
  }
}

TEST_F(PrefKeyValue, StoredDirectoryIsHandedToTheResolver) {
  kv.entries = {{"config_dir", "/some/where"}};
  load();
  EXPECT_EQ(stored_dir_seen, "/some/where");
  // The stored value only informs the resolver; config_dir holds what the resolver returned.
  EXPECT_EQ(prefs.config_dir, dir_);
}

// ---- the server's identifier

TEST_F(PrefUuid, PayloadBecomesIdentifierAndEverythingIsSaved) {
  load();
  prefs.last_voting_time = 5;
  const std::string payload = "SRV0123456789abcdef0123456789abcXXXXXXXX";  // 40 characters
  // set_uuid keeps the first 32 characters, stamps the create, voting and reminder times with the
  // given time, and saves both the store and the settings file at once.
  prefs.set_uuid(payload, kv, 1700000000);
  EXPECT_EQ(prefs.uuid, payload.substr(0, 32));
  EXPECT_EQ(prefs.uuid_create_time, 1700000000);
  EXPECT_EQ(prefs.last_voting_time, 1700000000);
  EXPECT_EQ(prefs.last_voting_reminder_time, 1700000000);
  EXPECT_EQ(kv.entries["uuid"], payload.substr(0, 32));
  EXPECT_EQ(kv.entries["main_uuid_create_time"], "1700000000");
  EXPECT_TRUE(fs::exists(cfg_path()));
}

TEST_F(PrefUuid, EmptyPayloadOnlyMakesANewDefaultIdentifier) {
  load();
  const std::string before = prefs.uuid;
  prefs.uuid_create_time = 7;
  // An empty payload only regenerates a DFLT identifier: the times are kept, and neither the store
  // nor the file is written.
  prefs.set_uuid("", kv, 1700000000);
  EXPECT_NE(prefs.uuid, before);
  EXPECT_EQ(prefs.uuid.substr(0, 4), "DFLT");
  EXPECT_EQ(prefs.uuid_create_time, 7);
  EXPECT_TRUE(kv.entries.empty());
  EXPECT_FALSE(fs::exists(cfg_path()));
}

namespace {

// The system's calls, counting the files a save syncs to disk.
class counting_file_system : public file_system {
 public:
  // Counts each sync, one per saved settings file, and then performs the real sync.
  int sync(int fd) override {
    ++syncs;
    return file_system::sync(fd);
  }
  int syncs = 0;
};

}  // namespace

// A server may repeat the identifier it gave (at every login, or many times
// over); only a new one is news worth a save, and its times stay those of
// the first assignment.
TEST_F(PrefUuid, RepeatedIdentifierWritesNothingAndKeepsItsTimes) {
  load();
  counting_file_system counting;
  // The system file system is put back at the end, before counting goes out of scope.
  prefs.use_file_system(counting);
  prefs.set_uuid("SRV0123456789abcdef0123456789abc", kv, 1000);
  ASSERT_EQ(counting.syncs, 1) << "a new identifier is saved";
  kv.entries.clear();
  // Repeats are compared on their first 32 characters, so trailing text still counts as the same
  // identifier. Nothing is written and the times stay at 1000.
  for (const char* repeat : {"SRV0123456789abcdef0123456789abc", "SRV0123456789abcdef0123456789abcEXTRA"}) {
    SCOPED_TRACE(repeat);
    prefs.set_uuid(repeat, kv, 2000);
    EXPECT_EQ(prefs.uuid, "SRV0123456789abcdef0123456789abc");
    EXPECT_EQ(prefs.uuid_create_time, 1000);
    EXPECT_EQ(prefs.last_voting_reminder_time, 1000);
  }
  EXPECT_EQ(counting.syncs, 1) << "the same identifier again is not written";
  EXPECT_TRUE(kv.entries.empty());
  // A different identifier is saved again, and its times become the new time.
  prefs.set_uuid("SRVfedcba9876543210fedcba98765432", kv, 3000);
  EXPECT_EQ(counting.syncs, 2) << "a changed one is";
  EXPECT_EQ(prefs.uuid_create_time, 3000);
  prefs.use_file_system(system_file_system());
}

TEST_F(PrefUuid, LineBreakInPayloadEndsTheIdentifier) {
  load();
  // A trailing CR LF ends the identifier, just as it does for stored ones.
  prefs.set_uuid("SRV42\r\n", kv, 100);
  EXPECT_EQ(prefs.uuid, "SRV42");
}

// ---- popup positions

TEST_F(PrefPopup, FindAndStoreByExactName) {
  load();
  // A name with no record gives a zero record that carries the requested name.
  const popup_record missing = prefs.find_popup_geometry("Chat");
  EXPECT_EQ(missing.name, "Chat");
  EXPECT_EQ(missing.x + missing.y + missing.width + missing.height, 0);

  prefs.store_popup_geometry({"Chat", 1, 2, 3, 4});
  // Names match with case: 'chat' becomes a second record, while 'Chat' again updates the first in
  // place.
  prefs.store_popup_geometry({"chat", 9, 9, 9, 9});
  prefs.store_popup_geometry({"Chat", 5, 6, 7, 8});
  ASSERT_EQ(prefs.current()->popups.size(), 2u);
  const popup_record chat = prefs.find_popup_geometry("Chat");
  EXPECT_EQ(chat.x, 5);
  EXPECT_EQ(chat.height, 8);
  EXPECT_EQ(prefs.find_popup_geometry("chat").x, 9);
}

// ---- profile selection at login

TEST_F(ProfileSelect, TwoCharactersLogInOneAfterTheOther) {
  // select_profile returns true only when another existing profile becomes current. Taking over
  // the unnamed profile, or creating a copy, returns false.
  load();
  // The first character takes over the unnamed profile.
  EXPECT_FALSE(prefs.select_profile("Aldric"));
  ASSERT_EQ(prefs.profiles().size(), 1u);
  EXPECT_EQ(prefs.current()->name, "Aldric");
  prefs.set(&profile::status_bar, 0);
  prefs.store_font("Mono 14", 14);
  prefs.store_popup_geometry({"Chat", 1, 2, 3, 4});

  // The second starts from a copy of the first's settings.
  EXPECT_FALSE(prefs.select_profile("Bryn"));
  ASSERT_EQ(prefs.profiles().size(), 2u);
  EXPECT_EQ(prefs.current_name, "Bryn");
  EXPECT_EQ(prefs.current()->name, "Bryn");
  EXPECT_EQ(prefs.current()->status_bar, 0);
  EXPECT_EQ(prefs.current()->font, "Mono 14");
  EXPECT_EQ(prefs.find_popup_geometry("Chat").width, 3);
  prefs.set(&profile::status_bar, 1);
  prefs.set(&profile::current_layout, 0);

  // The first again: its own settings, and the caller must apply them.
  EXPECT_TRUE(prefs.select_profile("Aldric"));
  EXPECT_EQ(prefs.current_name, "Aldric");
  EXPECT_EQ(prefs.current()->name, "Aldric");
  EXPECT_EQ(prefs.current()->status_bar, 0);
  EXPECT_EQ(prefs.current()->current_layout, 2);
  EXPECT_FALSE(prefs.select_profile("Aldric"));  // already current
  // Bryn's layout change stayed in Bryn's own profile.
  EXPECT_EQ(prefs.profiles()[1].current_layout, 0);

  ASSERT_TRUE(prefs.save(kv));
  // After reloading, Aldric is current with its font, and Bryn keeps its own layout 0.
  const preferences again = reloaded();
  ASSERT_EQ(again.profiles().size(), 2u);
  EXPECT_EQ(again.current_name, "Aldric");
  EXPECT_EQ(again.current()->font, "Mono 14");
  EXPECT_EQ(again.profiles()[1].name, "Bryn");
  EXPECT_EQ(again.profiles()[1].current_layout, 0);
}

// Only some fields are reset: status_bar returns to 1, but input_height 60 and current_theme 40
// stay. The other profile is not touched.
TEST_F(ProfileSelect, ResetToDefaultsActsOnTheCurrentProfileOnly) {
  write_cfg(cfg("A", single("A", "<status_bar>0</status_bar><input_height>60</input_height>"
                                 "<current_theme>40</current_theme>") +
                         single("B", "<status_bar>0</status_bar>")));
  load();
  ASSERT_TRUE(prefs.reset_to_defaults());
  EXPECT_EQ(prefs.current()->status_bar, 1);
  EXPECT_EQ(prefs.current()->input_height, 60);
  EXPECT_EQ(prefs.current()->current_theme, 40);
  EXPECT_EQ(prefs.profiles()[1].status_bar, 0);
}

// ---- saving never loses the previous file

namespace {

// Names the one call the file system below fails. later_write lets part of the first write through
// before failing.
enum class failing_step { create, write, later_write, sync, close, rename };

// The system's calls, except that one step fails the way a full disk or an
// I/O error would make it fail.
class failing_file_system : public file_system {
 public:
  explicit failing_file_system(failing_step step) : step_(step) {}

  // Failing here stops the save before any file is created.
  int create_new(const std::string& path, mode_t mode) override {
    if (step_ == failing_step::create) return fail(ENOSPC);
    return file_system::create_new(path, mode);
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    if (step_ == failing_step::write) return fail(ENOSPC);
    // writes_ counts the calls, so only the first succeeds, and with at most 100 bytes the caller
    // must write again and then meets ENOSPC.
    if (step_ == failing_step::later_write) {
      // Part of the document reaches the disk first.
      if (writes_++ == 0) return file_system::write(fd, data, std::min<size_t>(size, 100));
      return fail(ENOSPC);
    }
    return file_system::write(fd, data, size);
  }
  int sync(int fd) override { return step_ == failing_step::sync ? fail(EIO) : file_system::sync(fd); }
  int close(int fd) override {
    // The descriptor is really closed before the failure is reported, so no pass of the loop
    // leaves one open.
    const int rc = file_system::close(fd);
    return step_ == failing_step::close ? fail(EIO) : rc;
  }
  int rename(const std::string& from, const std::string& to) override {
    // EXDEV is the error rename gives across file systems.
    return step_ == failing_step::rename ? fail(EXDEV) : file_system::rename(from, to);
  }

 private:
  // Sets errno as a real failing call would, then returns the usual -1.
  static int fail(int error) {
    errno = error;
    return -1;
  }
  failing_step step_;
  int writes_ = 0;
};

}  // namespace

// Whichever step fails, the previous bytes stay in the file and nothing is left beside it.
TEST_F(PrefSave, FailureAtAnyStepLeavesThePreviousFileIntact) {
  write_cfg(cfg("Aldric", single("Aldric", "<font_size>14</font_size>") + single("Bryn")));
  load();
  ASSERT_TRUE(prefs.save(kv));
  const std::string good = read_cfg();

  // The new state differs from the good file, so any partial write would show.
  prefs.select_profile("Cara");
  prefs.set(&profile::font_size, 20);
  for (failing_step step : {failing_step::create, failing_step::write, failing_step::later_write,
                            failing_step::sync, failing_step::close, failing_step::rename}) {
    SCOPED_TRACE(int(step));
    failing_file_system failing(step);
    prefs.use_file_system(failing);
    EXPECT_FALSE(prefs.save(kv));
    EXPECT_EQ(read_cfg(), good);
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"varnholm.cfg"});
  }

  // The next save with a working disk writes the new state.
  prefs.use_file_system(system_file_system());
  ASSERT_TRUE(prefs.save(kv));
  EXPECT_EQ(read_cfg(), prefs.config_file_bytes());
  EXPECT_NE(read_cfg().find("<name>Cara</name>"), std::string::npos);
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"varnholm.cfg"});
}

// The link stays a link, its target gets the new bytes, and the target keeps its owner-only
// permissions.
TEST_F(PrefSave, LinkedFileIsReplacedThroughTheLink) {
  const std::string real = (root_ / "real.cfg").string();
  std::ofstream(real, std::ios::binary) << cfg("Aldric", single("Aldric"));
  // With owner read and write only, a file replaced with other permissions would be detected.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, cfg_path());
  load();
  EXPECT_EQ(prefs.current()->name, "Aldric");
  prefs.select_profile("Bryn");
  ASSERT_TRUE(prefs.save(kv));
  EXPECT_TRUE(fs::is_symlink(cfg_path()));
  EXPECT_EQ(read_cfg(), prefs.config_file_bytes());
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// ---- the one path of setting changes

TEST_F(ProfileSelect, SettersChangeTheCurrentProfileAndTellTheObserverOnlyOfChanges) {
  std::vector<std::string> told;
  // The observer is given a pointer to the changed field; the loop maps it back to its key name
  // through profile_integer_keys.
  prefs.set_observer([&](int32_t profile::*field) {
    for (const profile_integer_key& k : profile_integer_keys())
      if (k.field == field) told.emplace_back(k.key);
  });
  // Before load there is no profile: the built-in defaults take the change
  // for this run.
  prefs.set_hpbar_enable(0);
  // Before load the setter changes the built-in defaults, the getter sees the change, and there is
  // still no profile.
  EXPECT_EQ(prefs.get_hpbar_enable(), 0);
  EXPECT_EQ(prefs.current(), nullptr);

  write_cfg(cfg("A", single("A", "<status_bar>0</status_bar>")));
  load();
  told.clear();
  prefs.set_status_bar(0);  // already 0: nothing to apply
  prefs.set_status_bar(1);
  // flip toggles automap_docked from 1 to 0, and that counts as a change.
  prefs.flip(&profile::automap_docked);
  prefs.set_input_height(60);
  // Only real changes are reported, in the order they were made.
  EXPECT_EQ((std::vector<std::string>{"status_bar", "automap_docked", "input_height"}), told);
  EXPECT_EQ(prefs.current()->status_bar, 1);
  EXPECT_EQ(prefs.current()->automap_docked, 0);
  EXPECT_EQ(prefs.get_input_height(), 60);
}

// ---- a file that yielded nothing is kept beside the new one

TEST_F(PrefSave, FileThatYieldedNoProfileIsKeptBesideTheFirstSave) {
  const std::string garbage = "\x01\x02 not a settings file <<<>>> \xff";
  struct keep_case {
    const char* what;
    std::optional<std::string> file;  // nothing: no file at all
    bool kept;
  };
  // A file that is present but yields no profile is kept as '.bad'. No file, an empty file, or a
  // usable profile leaves no backup.
  const keep_case cases[] = {
      {"garbage", garbage, true},
      {"declaration only", declaration, true},
      {"a list without profiles", cfg("Aldric", ""), true},
      {"missing file", std::nullopt, false},
      {"empty file", "", false},
      {"a readable profile", cfg("Aldric", single("Aldric")), false},
  };
  const std::string bad = cfg_path() + ".bad";
  for (const keep_case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(cfg_path());
    fs::remove(bad);
    if (c.file) write_cfg(*c.file);
    load();
    ASSERT_TRUE(prefs.save(kv));
    EXPECT_EQ(read_cfg(), prefs.config_file_bytes());
    EXPECT_EQ(fs::exists(bad), c.kept);
    if (!c.kept) continue;
    std::ifstream in(bad, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), *c.file);
    // Later saves write over the new file only.
    std::ofstream(bad, std::ios::binary) << "moved on";
    prefs.set(&profile::status_bar, 0);
    ASSERT_TRUE(prefs.save(kv));
    std::ifstream again(bad, std::ios::binary);
    std::stringstream ss2;
    ss2 << again.rdbuf();
    EXPECT_EQ(ss2.str(), "moved on");
  }
}

// A second unusable file replaces the earlier backup rather than adding another one.
TEST_F(PrefSave, OnlyTheNewestBadFileIsKept) {
  write_cfg("first garbage");
  load();
  ASSERT_TRUE(prefs.save(kv));
  write_cfg("second garbage");
  load();
  ASSERT_TRUE(prefs.save(kv));
  std::ifstream in(cfg_path() + ".bad", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "second garbage");
  EXPECT_EQ(dir_entries(), (std::vector<std::string>{"varnholm.cfg", "varnholm.cfg.bad"}));
}

// When the backup cannot be made, the save fails before the unusable file is replaced.
TEST_F(PrefSave, WhenTheBadFileCannotBeKeptTheOldFileIsNotReplaced) {
  write_cfg("garbage that must survive");
  load();
  failing_file_system failing(failing_step::create);
  prefs.use_file_system(failing);
  EXPECT_FALSE(prefs.save(kv));
  EXPECT_EQ(read_cfg(), "garbage that must survive");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"varnholm.cfg"});
  // With a working disk the next save keeps it and writes the new file.
  prefs.use_file_system(system_file_system());
  ASSERT_TRUE(prefs.save(kv));
  EXPECT_EQ(dir_entries(), (std::vector<std::string>{"varnholm.cfg", "varnholm.cfg.bad"}));
}

// ---- the font a profile starts with

TEST_F(PrefSave, ProfilesStartWithTheDefaultFontAndNeverSaveAnEmptyOne) {
  // Set before load, so the default profile that load creates starts with this font.
  prefs.set_default_font("DejaVu Sans Mono 10");
  load();
  ASSERT_NE(prefs.current(), nullptr);
  EXPECT_EQ(prefs.current()->font, "DejaVu Sans Mono 10");
  prefs.select_profile("Aldric");
  ASSERT_TRUE(prefs.save(kv));
  EXPECT_NE(read_cfg().find("<font>DejaVu Sans Mono 10</font>"), std::string::npos);

  // A profile read with an empty font is saved with the default one.
  write_cfg(cfg("Bryn", single("Bryn", "<font></font>")));
  load();
  // An empty font from a file stays empty in memory; only the saved text substitutes the default.
  EXPECT_EQ(prefs.current()->font, "");
  ASSERT_TRUE(prefs.save(kv));
  const std::string text = read_cfg();
  EXPECT_NE(text.find("<font>DejaVu Sans Mono 10</font>"), std::string::npos);
  EXPECT_EQ(text.find("<font></font>"), std::string::npos);

  // A font the player picked is kept as it is.
  prefs.store_font("Serif 12", 12);
  ASSERT_TRUE(prefs.save(kv));
  EXPECT_NE(read_cfg().find("<font>Serif 12</font>"), std::string::npos);
}

// ---- the key/value store failing

namespace {
// Keeps entries in memory but reports that they could not be written out,
// as the platform store does when its folder is not writable.
class unwritable_key_value_store : public memory_key_value_store {
 public:
  // Entries stay in memory, but flush reports failure.
  bool flush() override { return false; }
};
}  // namespace

TEST_F(PrefSave, KeyValueStoreThatCannotBeWrittenFailsTheSave) {
  unwritable_key_value_store bad_kv;
  prefs.load(bad_kv, resolver());
  prefs.select_profile("Aldric");
  // A store that cannot be written makes save return false even though the settings file is
  // written.
  EXPECT_FALSE(prefs.save(bad_kv));
  // The settings file is still written.
  EXPECT_EQ(read_cfg(), prefs.config_file_bytes());
  // The same state then saves with the working store.
  EXPECT_TRUE(prefs.save(kv));
}

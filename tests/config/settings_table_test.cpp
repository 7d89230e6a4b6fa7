// The settings table against the profile it describes: every integer field
// has exactly one row, the store's per-key accessors follow the same list,
// and every menu id leads to one setting.
#include "config/settings_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/member_count.h"

// A field added to the profile without a row would never be saved, checked
// or reset; a row twice would be written twice.
TEST(SettingsTable, EveryIntegerFieldOfAProfileHasOneRow) {
  constexpr size_t other_members = 3;  // name, font, popups
  EXPECT_EQ(setting_rows().size() + other_members, member_count<profile>()) << "rows and the profile's members";
  std::vector<int32_t profile::*> fields;
  std::set<std::string_view> keys;
  for (const setting_row& r : setting_rows()) {
    EXPECT_EQ(std::find(fields.begin(), fields.end(), r.field), fields.end()) << r.key << " shares its field";
    fields.push_back(r.field);
    EXPECT_TRUE(keys.insert(r.key).second) << r.key << " twice";
    EXPECT_EQ(setting_row_for(r.field), &r) << r.key;
  }
}

// The getters and setters are made from the list of settings apart from the
// table; a name missing there, or out of step with the table, fails here.
TEST(SettingsTable, AccessorNamesFollowTheRows) {
  std::vector<std::string> named;
#define VARNHOLM_SETTING(key, ...) named.emplace_back(#key);
#include "config/settings_list.h"
#undef VARNHOLM_SETTING
  std::vector<std::string> rows;
  for (const setting_row& r : setting_rows()) rows.emplace_back(r.key);
  EXPECT_EQ(named, rows);
}

// A click finds the setting by the item's id, so an id must lead to one row
// and one value.
TEST(SettingsTable, EveryMenuIdLeadsToItsOwnRowAndValue) {
  std::set<int> ids;
  for (const setting_row& r : setting_rows()) {
    const menu_choice* choice = nullptr;
    switch (r.menu.kind) {
      case menu_kind::none:
        EXPECT_TRUE(r.menu.choices.empty()) << r.key;
        break;
      case menu_kind::check:
        EXPECT_TRUE(ids.insert(r.menu.id).second) << r.key;
        EXPECT_EQ(setting_row_for_menu_id(r.menu.id, &choice), &r) << r.key;
        EXPECT_EQ(choice, nullptr) << r.key;
        break;
      case menu_kind::radio:
      case menu_kind::exclusive_checks:
        EXPECT_FALSE(r.menu.choices.empty()) << r.key;
        for (const menu_choice& c : r.menu.choices) {
          EXPECT_TRUE(ids.insert(c.id).second) << r.key << " " << c.label;
          EXPECT_EQ(setting_row_for_menu_id(c.id, &choice), &r) << r.key << " " << c.label;
          EXPECT_EQ(choice, &c) << r.key << " " << c.label;
        }
        break;
    }
    if (r.menu.kind != menu_kind::none) {
      EXPECT_NE(r.menu.run, menu_run::none) << r.key;
    }
  }
  EXPECT_EQ(setting_row_for_menu_id(12345), nullptr) << "Connect shows no setting";
}

#include "input/input_keys.h"

#include <gtest/gtest.h>

TEST(input_keys, KeypadWalkingTable) {
  const std::pair<pad_key, const char*> rows[] = {
      {pad_key::home, "northwest"}, {pad_key::up, "north"},   {pad_key::page_up, "northeast"},
      {pad_key::left, "west"},      {pad_key::right, "east"}, {pad_key::end, "southwest"},
      {pad_key::down, "south"},     {pad_key::page_down, "southeast"},
      {pad_key::begin, "scan -bk"}, {pad_key::clear, "scan -bk"},
      {pad_key::add, "up"},         {pad_key::subtract, "down"},
  };
  for (const auto& [key, command] : rows) EXPECT_EQ(walking_command(key), command) << command;
}

TEST(input_keys, FunctionKeyAliases) {
  struct row {
    int number;
    bool control, shift, alt;
    const char* word;
  };
  const row rows[] = {
      {1, false, false, false, "f01"},  {5, false, true, false, "sf05"}, {5, true, false, false, "cf05"},
      {5, true, true, false, "cf05"},   {12, false, false, false, "f12"}, {5, false, false, true, ""},
      {5, true, false, true, ""},       {0, false, false, false, ""},    {13, false, false, false, ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(function_key_alias(r.number, r.control, r.shift, r.alt), r.word)
        << r.number << " control " << r.control << " shift " << r.shift << " alt " << r.alt;
}

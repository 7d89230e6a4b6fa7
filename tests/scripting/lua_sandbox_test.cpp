// Scripts in their sandbox: what they cannot reach, how a runaway or a
// broken script is stopped and reported, and that the client's state
// survives it.
#include "scripting/lua_sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Captures what scripts send, echo and the failures they report, in call order, so each test can
// compare them. Sounds are dropped, and every status lookup answers an empty string.
struct recording_actions final : lua_actions {
  void send(std::string_view c) override { sent.emplace_back(c); }
  void echo(std::string_view t, text_style) override { echoed.emplace_back(t); }
  void play_sound(std::string_view) override {}
  std::string status_value(std::string_view) override { return {}; }
  void report(std::string_view m) override { reports.emplace_back(m); }
  std::vector<std::string> sent, echoed, reports;
};

// Every row runs on the same sandbox. So besides its own failure, each row also shows that the
// failures before it left the state usable.
TEST(lua_sandbox, StopsAndReportsWhatMisbehaves) {
  struct row {
    const char* name;
    const char* code;
    const char* report;  // a part of the one message expected
  };
  // Each row names a script that must fail and gives text its single report must contain. Where
  // Lua knows the line, the report is prefixed "name:line:", as in "broken:3:" for the nil index
  // on the third line. Several rows show that os.execute, io, require, dofile, debug and package
  // are unreachable.
  const row rows[] = {
      {"looper", "while true do end", "looper: stopped: it ran too long"},
      // Its stack outgrows the memory bound first; that error has no line.
      {"recurser", "local function f() return 1 + f() end f()", "recurser: not enough memory"},
      {"broken", "local x = 1\nlocal y = nil\nreturn x + y.z", "broken:3: attempt to index a nil value"},
      {"syntax", "if then", "syntax:1: "},
      {"exec", "os.execute('touch /tmp/nope')", "exec:1: attempt to call a nil value (field 'execute')"},
      {"io", "io.open('/etc/passwd')", "io:1: attempt to index a nil value (global 'io')"},
      {"require", "require('socket')", "require:1: attempt to call a nil value (global 'require')"},
      {"loadfile", "dofile('/etc/passwd')", "loadfile:1: attempt to call a nil value (global 'dofile')"},
      {"debug", "debug.sethook()", "debug:1: attempt to index a nil value (global 'debug')"},
      {"package", "return package.loadlib('x', 'y')", "package:1: attempt to index a nil value (global 'package')"},
      {"rep", "local s = string.rep('x', 1 << 40)", "rep:1: string.rep result too long"},
      {"bomb", "local t = {} for i = 1, 1e9 do t[i] = tostring(i) .. 'xxxxxxxxxxxxxxxx' end", "not enough memory"},
  };
  recording_actions actions;
  // The false flag is what leaves os.execute and io nil; the SystemAccessOnlyWhenAllowed test
  // checks this flag directly.
  lua_sandbox lua(actions, false);
  for (const row& r : rows) {
    // Reports are cleared before each row so that the count below sees only this script's
    // messages.
    actions.reports.clear();
    EXPECT_FALSE(lua.run(r.code, r.name, {}, nullptr)) << r.name;
    // Exactly one report means a failure is not reported twice. ASSERT ends the row before
    // reports[0] could index an empty vector.
    ASSERT_EQ(actions.reports.size(), 1u) << r.name;
    EXPECT_NE(actions.reports[0].find(r.report), std::string::npos) << actions.reports[0];
    // The name is checked on its own because the "bomb" row's expected text does not include it.
    EXPECT_NE(actions.reports[0].find(r.name), std::string::npos) << actions.reports[0];
    // Each time the state is still good for the next script.
    EXPECT_TRUE(lua.run("send('ok')", "after", {}, nullptr)) << r.name;
  }
  // None of the failing scripts sends anything, so sent holds exactly one "ok" per row.
  EXPECT_EQ(actions.sent.size(), std::size(rows));
  // After the recursion and allocation rows, the memory they took must have been released back
  // under the sandbox's limit.
  EXPECT_LE(lua.memory_in_use(), lua_sandbox::memory_limit);
}

// A function defined by load keeps its chunk name and line. An error raised later, under the run
// name "trigger hungry", therefore points at "script:4", where the concatenation is, rather than
// at the caller.
TEST(lua_sandbox, AnErrorInALoadedFunctionNamesTheScriptAndLine) {
  recording_actions actions;
  lua_sandbox lua(actions, false);
  ASSERT_TRUE(lua.load("function ok() send('fine') end\n\nfunction bad()\n  return nil .. 'x'\nend", "script"));
  EXPECT_FALSE(lua.run("bad()", "trigger hungry", {}, nullptr));
  ASSERT_EQ(actions.reports.size(), 1u);
  EXPECT_NE(actions.reports[0].find("script:4: attempt to concatenate a nil value"), std::string::npos)
      << actions.reports[0];
  // After that failure, another function from the same loaded chunk still runs.
  EXPECT_TRUE(lua.run("ok()", "trigger fine", {}, nullptr));
}

// Both sandboxes share one recorder, so sent holds the closed result first and the open one
// second. os.time is a function in both; only os.execute and io depend on the flag.
TEST(lua_sandbox, SystemAccessOnlyWhenAllowed) {
  recording_actions actions;
  lua_sandbox closed(actions, false);
  EXPECT_TRUE(closed.run("send(type(os.execute) .. ' ' .. type(io) .. ' ' .. type(os.time))", "t", {}, nullptr));
  lua_sandbox open(actions, true);
  EXPECT_TRUE(open.run("send(type(os.execute) .. ' ' .. type(io) .. ' ' .. type(os.time))", "t", {}, nullptr));
  EXPECT_EQ(actions.sent, (std::vector<std::string>{"nil nil function", "function table function"}));
}

// variables() keeps only string-keyed numbers, strings and booleans. Each becomes a type letter, a
// colon and text: 3 gives "n:3" and true gives "b:1". The table value and the integer key 1 are
// dropped.
TEST(lua_sandbox, VariablesRoundTrip) {
  recording_actions actions;
  lua_sandbox lua(actions, false);
  ASSERT_TRUE(lua.run("vars.kills = 3 vars.name = 'Brenna' vars.on = true vars.t = {} vars[1] = 2", "t", {}, nullptr));
  const std::map<std::string, std::string> v = lua.variables();
  EXPECT_EQ(v, (std::map<std::string, std::string>{{"kills", "n:3"}, {"name", "s:Brenna"}, {"on", "b:1"}}));
  // A fresh sandbox given those strings gets typed values back, so vars.kills + 1 is arithmetic
  // giving 4, and tostring(vars.on) gives "true".
  lua_sandbox again(actions, false);
  again.set_variables(v);
  ASSERT_TRUE(again.run("send(vars.name .. (vars.kills + 1) .. tostring(vars.on))", "t", {}, nullptr));
  EXPECT_EQ(actions.sent.back(), "Brenna4true");
}

}  // namespace

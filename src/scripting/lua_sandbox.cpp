/*
 * Runs player scripts in a Lua state whose allocator caps memory and whose count hook caps the
 * instructions run; unless system access is allowed, the globals are cut down to a kept list.
 * Scripts reach the client through the globals send, echo, gag, highlight, sound, status and print
 * and through a length-checked string.rep, all of which find the sandbox through a pointer kept in
 * the state's extra space. run compiles each chunk once and keeps it in the registry, sets the
 * globals matches and line, and gives gag and highlight a line only for that call. The vars table
 * is saved and restored as strings tagged b:, n: or s:.
 */
#include "scripting/lua_sandbox.h"

#include <lua.hpp>

#include <cstdlib>
#include <cstring>

#include "scripting/script_rules.h"
#include "text/styled_line.h"

namespace {

// The count hook runs once per this many VM instructions, so the running total, and the point
// where a script is stopped, move in steps of this size.
constexpr int hook_every = 1000;

// The constructor stores the sandbox pointer in the extra space before any API function can run.
lua_sandbox* self(lua_State* L) {
  return *static_cast<lua_sandbox**>(lua_getextraspace(L));
}

// The globals a sandboxed script keeps.
constexpr const char* safe_globals[] = {
    "assert", "error",    "ipairs", "next",     "pairs",  "pcall",  "rawequal", "rawget", "rawlen", "rawset",
    "select", "tonumber", "tostring", "type",   "xpcall", "getmetatable", "setmetatable", "_G",
    "string", "table",    "math",   "utf8",     "coroutine", "os", "_VERSION"};

}  // namespace

// Friends of the sandbox in all but name: the API functions reach it
// through the state's extra space.
struct lua_api {
  static lua_actions& actions(lua_State* L) { return self(L)->actions_; }
  // line_ is set only while run calls a chunk, so gag and highlight act on nothing outside that
  // call.
  static styled_line* line(lua_State* L) { return self(L)->line_; }

  static int send(lua_State* L) {
    size_t n = 0;
    // Raises a Lua error unless the argument is a string or a number, which Lua turns into its
    // text.
    const char* s = luaL_checklstring(L, 1, &n);
    actions(L).send(std::string_view(s, n));
    return 0;
  }
  static int echo(lua_State* L) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    text_look look;
    // The colour is optional; a second argument that is neither a string nor a number leaves the
    // default look.
    if (lua_isstring(L, 2) && !parse_look(lua_tostring(L, 2), look)) return luaL_error(L, "unknown colour");
    actions(L).echo(std::string_view(s, n), apply_look(reset_style, look));
    return 0;
  }
  static int gag(lua_State* L) {
    if (styled_line* l = line(L)) l->hold();
    return 0;
  }
  // highlight(colour) colours the line; highlight(colour, text) each
  // occurrence of the text in it.
  static int highlight(lua_State* L) {
    text_look look;
    // The colour is checked even when there is no line, so a bad name fails the same way
    // everywhere.
    if (!parse_look(luaL_checkstring(L, 1), look)) return luaL_error(L, "unknown colour");
    styled_line* l = line(L);
    if (!l) return 0;
    const std::string_view content = l->content();
    if (lua_isstring(L, 2)) {
      size_t n = 0;
      const char* w = lua_tolstring(L, 2, &n);
      // With an empty text the search would never move past its start, so nothing is done.
      if (n == 0) return 0;
      // Occurrences are found left to right without overlap; those starting before shown() are
      // left as they are.
      for (size_t at = content.find(std::string_view(w, n)); at != std::string_view::npos;
           at = content.find(std::string_view(w, n), at + n))
        if (at >= l->shown()) l->recolour(at, at + n, apply_look(l->style_at(at), look));
    } else if (content.size() > l->shown()) {
      // Without a text only the part from shown() to the end is recoloured, all of it from the
      // style found at shown().
      l->recolour(l->shown(), content.size(), apply_look(l->style_at(l->shown()), look));
    }
    return 0;
  }
  static int sound(lua_State* L) {
    actions(L).play_sound(luaL_checkstring(L, 1));
    return 0;
  }
  // status() is a table of every value, status(name) one of them.
  static int status(lua_State* L) {
    static constexpr const char* numbers[] = {"hp", "max_hp", "mana", "max_mana", "moves", "max_moves"};
    // With a name the raw string comes back, possibly empty. Without one the six point values
    // become integers through atoll (text that is not a number reads as 0), empty ones are left
    // out, and area and exits are always set as strings.
    if (lua_isstring(L, 1)) {
      const std::string v = actions(L).status_value(lua_tostring(L, 1));
      lua_pushlstring(L, v.data(), v.size());
      return 1;
    }
    lua_newtable(L);
    for (const char* n : numbers) {
      const std::string v = actions(L).status_value(n);
      if (v.empty()) continue;
      lua_pushinteger(L, std::atoll(v.c_str()));
      lua_setfield(L, -2, n);
    }
    for (const char* n : {"area", "exits"}) {
      const std::string v = actions(L).status_value(n);
      lua_pushlstring(L, v.data(), v.size());
      lua_setfield(L, -2, n);
    }
    return 1;
  }
  static int print(lua_State* L) {
    std::string out;
    // luaL_tolstring honours __tostring and pushes its result, which is popped again so the stack
    // does not grow with each argument.
    for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
      if (i > 1) out += ' ';
      size_t len = 0;
      const char* s = luaL_tolstring(L, i, &len);
      out.append(s, len);
      lua_pop(L, 1);
    }
    actions(L).echo(out, reset_style);
    return 0;
  }
  static int rep(lua_State* L) {
    size_t n = 0, sep = 0;
    luaL_checklstring(L, 1, &n);
    const lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &sep);
    // The length is estimated in double so a huge count cannot overflow; (n + sep) * count is a
    // little above the true n * count + sep * (count - 1). Example: "ab" with ", " three times
    // estimates 12 for a result of 10.
    if (count > 0 && double(n + sep) * double(count) > double(lua_sandbox::longest_rep))
      return luaL_error(L, "string.rep result too long");
    // The original string.rep is upvalue 1; it goes below the arguments and is called with all of
    // them, and its one result is returned.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
  }
};

void* lua_sandbox::allocate(void* ud, void* ptr, size_t old_size, size_t new_size) {
  auto* s = static_cast<lua_sandbox*>(ud);
  // For a new block Lua passes a type code in old_size rather than a size, so it counts as 0.
  const size_t old_bytes = ptr ? old_size : 0;
  if (new_size == 0) {
    std::free(ptr);
    s->used_ -= old_bytes;
    return nullptr;
  }
  // Growth past memory_limit is refused with a null return, which Lua turns into a memory error;
  // shrinking is never refused. Example: with used_ at 100 and a block of 40 growing to 60, the
  // total checked is 120.
  if (new_size > old_bytes && s->used_ - old_bytes + new_size > memory_limit) return nullptr;
  void* p = std::realloc(ptr, new_size);
  // A failed realloc keeps the old block, so the count changes only on success.
  if (p) s->used_ = s->used_ - old_bytes + new_size;
  return p;
}

void lua_sandbox::count_hook(lua_State* L, lua_Debug*) {
  lua_sandbox* s = self(L);
  s->executed_ += hook_every;
  // The error is raised inside the running code and is caught by lua_pcall in call, which resets
  // executed_ before each call.
  if (s->executed_ > instruction_limit) luaL_error(L, "stopped: it ran too long");
}

lua_sandbox::lua_sandbox(lua_actions& actions, bool allow_system) : actions_(actions) {
  L_ = lua_newstate(&lua_sandbox::allocate, this);
  // A failed lua_newstate leaves L_ null, which load, run, variables and set_variables check
  // first.
  if (!L_) return;
  *static_cast<lua_sandbox**>(lua_getextraspace(L_)) = this;
  // Trimming runs before register_api, so the API globals are added after the global table has
  // been cleared.
  open_libraries(allow_system);
  register_api();
  lua_sethook(L_, &lua_sandbox::count_hook, LUA_MASKCOUNT, hook_every);
}

lua_sandbox::~lua_sandbox() {
  if (L_) lua_close(L_);
}

void lua_sandbox::open_libraries(bool allow_system) {
  luaL_openlibs(L_);
  // With system access allowed every standard library stays.
  if (allow_system) return;
  // Keep only what cannot reach outside the client.
  lua_newtable(L_);
  // keep gathers the survivors from the full globals before they are cleared; its os entry is
  // replaced below by the cut-down copy.
  const int keep = lua_gettop(L_);
  for (const char* name : safe_globals) {
    lua_getglobal(L_, name);
    lua_setfield(L_, keep, name);
  }
  // os: the clock and the date only.
  lua_newtable(L_);
  lua_getglobal(L_, "os");
  // The stack holds keep, the new os table and the full os; each function is copied into the table
  // at -3.
  for (const char* f : {"time", "clock", "date", "difftime"}) {
    lua_getfield(L_, -1, f);
    lua_setfield(L_, -3, f);
  }
  lua_pop(L_, 1);
  lua_setfield(L_, keep, "os");
  // Replace the global table's contents by the kept ones.
  lua_pushglobaltable(L_);
  const int globals = lua_gettop(L_);
  lua_pushnil(L_);
  // Names are collected first and cleared in a second pass; only string keys are gathered.
  std::vector<std::string> names;
  while (lua_next(L_, globals)) {
    // Pops the value and leaves the key for the next lua_next.
    lua_pop(L_, 1);
    if (lua_type(L_, -1) == LUA_TSTRING) names.emplace_back(lua_tostring(L_, -1));
  }
  for (const std::string& n : names) {
    lua_pushnil(L_);
    lua_setfield(L_, globals, n.c_str());
  }
  lua_pushnil(L_);
  while (lua_next(L_, keep)) {
    // key, value becomes key, key, value; lua_settable takes the last two and leaves the key for
    // lua_next.
    lua_pushvalue(L_, -2);
    lua_insert(L_, -2);
    lua_settable(L_, globals);
  }
  lua_pushvalue(L_, globals);
  lua_setfield(L_, globals, "_G");
  // string.dump gives bytecode, which load() refuses anyway (text only).
  lua_getglobal(L_, "string");
  lua_pushnil(L_);
  lua_setfield(L_, -2, "dump");
  lua_pop(L_, 1);
  // Drops keep and the globals table, back to the stack depth on entry.
  lua_settop(L_, keep - 1);
  // The loaded-module table still holds the dropped libraries.
  lua_pushnil(L_);
  lua_setfield(L_, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
}

void lua_sandbox::register_api() {
  // These become plain globals; since register_api runs after open_libraries, they remain in the
  // cut-down sandbox too.
  const luaL_Reg api[] = {{"send", lua_api::send},       {"echo", lua_api::echo},     {"gag", lua_api::gag},
                          {"highlight", lua_api::highlight}, {"sound", lua_api::sound}, {"status", lua_api::status},
                          {"print", lua_api::print}};
  for (const luaL_Reg& r : api) {
    lua_pushcfunction(L_, r.func);
    lua_setglobal(L_, r.name);
  }
  // string.rep is replaced by a closure holding the original as its upvalue, so every call goes
  // through the length check in lua_api::rep.
  lua_getglobal(L_, "string");
  lua_getfield(L_, -1, "rep");
  lua_pushcclosure(L_, lua_api::rep, 1);
  lua_setfield(L_, -2, "rep");
  lua_pop(L_, 1);
  // vars starts empty; set_variables replaces it wholesale.
  lua_newtable(L_);
  lua_setglobal(L_, "vars");
}

bool lua_sandbox::call(int arguments, std::string_view name) {
  // Each call starts with a full instruction budget.
  executed_ = 0;
  if (lua_pcall(L_, arguments, 0, 0) == LUA_OK) return true;
  // The error value may be of any type; only strings and numbers give a message.
  std::string message = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "an error without a message";
  lua_pop(L_, 1);
  // The chunk's name leads its messages; a stop from the hook carries the
  // line it stopped on too.
  if (!message.starts_with(std::string(name))) message = std::string(name) + ": " + message;
  actions_.report("Script error in " + message);
  return false;
}

bool lua_sandbox::load(std::string_view code, std::string_view name) {
  if (!L_) return false;
  // The '=' prefix makes Lua show the name as given in its messages.
  const std::string chunk = "=" + std::string(name);
  // Mode "t" accepts source text only, so precompiled bytecode is refused.
  if (luaL_loadbufferx(L_, code.data(), code.size(), chunk.c_str(), "t") != LUA_OK) {
    std::string message = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    actions_.report("Script error in " + message);
    return false;
  }
  // A loaded chunk runs at once with no arguments, so whatever it assigns globally is set from
  // then on.
  return call(0, name);
}

bool lua_sandbox::run(std::string_view code, std::string_view name, const std::vector<std::string_view>& captures,
                      styled_line* line_target) {
  if (!L_) return false;
  // The key joins the name and the code, so the same code under another name is compiled
  // separately, and changed code gets an entry of its own.
  std::string key = std::string(name) + '\n' + std::string(code);
  auto found = compiled_.find(key);
  if (found == compiled_.end()) {
    const std::string chunk = "=" + std::string(name);
    if (luaL_loadbufferx(L_, code.data(), code.size(), chunk.c_str(), "t") != LUA_OK) {
      std::string message = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      actions_.report("Script error in " + message);
      return false;
    }
    // luaL_ref pops the compiled function and keeps it in the registry for as long as the state
    // lives; the map holds its reference.
    found = compiled_.emplace(std::move(key), luaL_ref(L_, LUA_REGISTRYINDEX)).first;
  }
  // matches is rebuilt for every run, with the first capture at index 0.
  lua_createtable(L_, int(captures.size()), 1);
  for (size_t i = 0; i < captures.size(); ++i) {
    lua_pushlstring(L_, captures[i].data(), captures[i].size());
    lua_rawseti(L_, -2, lua_Integer(i));
  }
  lua_setglobal(L_, "matches");
  // line is the target's content as a string, or nil when there is no target.
  if (line_target) {
    const std::string_view c = line_target->content();
    lua_pushlstring(L_, c.data(), c.size());
  } else {
    lua_pushnil(L_);
  }
  lua_setglobal(L_, "line");
  lua_rawgeti(L_, LUA_REGISTRYINDEX, found->second);
  // line_ is set only for this call and cleared after it whether or not it succeeded, so gag and
  // highlight find no line at other times.
  line_ = line_target;
  const bool ok = call(0, name);
  line_ = nullptr;
  return ok;
}

// Walks vars and turns each boolean, number or string under a string key into text tagged b:, n:
// or s:; other keys and values are left out. Example: hp = 12 gives "n:12", done = true gives
// "b:1".
std::map<std::string, std::string> lua_sandbox::variables() const {
  std::map<std::string, std::string> out;
  if (!L_) return out;
  lua_getglobal(L_, "vars");
  if (lua_istable(L_, -1)) {
    lua_pushnil(L_);
    while (lua_next(L_, -2)) {
      if (lua_type(L_, -2) == LUA_TSTRING) {
        const std::string key = lua_tostring(L_, -2);
        switch (lua_type(L_, -1)) {
          case LUA_TBOOLEAN: out[key] = lua_toboolean(L_, -1) ? "b:1" : "b:0"; break;
          case LUA_TNUMBER: {
            size_t n = 0;
            // The number is turned to text on a copy, so the value slot keeps its type.
            lua_pushvalue(L_, -1);
            const char* s = lua_tolstring(L_, -1, &n);
            out[key] = "n:" + std::string(s, n);
            lua_pop(L_, 1);
            break;
          }
          case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L_, -1, &n);
            out[key] = "s:" + std::string(s, n);
            break;
          }
          default: break;
        }
      }
      // Pops the value and leaves the key for lua_next.
      lua_pop(L_, 1);
    }
  }
  // Pops vars, or whatever non-table value stood in its place.
  lua_pop(L_, 1);
  return out;
}

// Builds a new vars table from the tagged strings, the reverse of variables. Entries without a
// one-letter tag and a colon, with an unknown tag, or tagged n: with text that is not a number,
// are skipped. Example: "n:12" gives 12, "b:0" gives false, "n:x" gives nothing.
void lua_sandbox::set_variables(const std::map<std::string, std::string>& vars) {
  if (!L_) return;
  lua_newtable(L_);
  for (const auto& [key, value] : vars) {
    if (value.size() < 2 || value[1] != ':') continue;
    const std::string text = value.substr(2);
    switch (value[0]) {
      case 'b': lua_pushboolean(L_, text == "1"); break;
      case 'n':
        // lua_stringtonumber pushes nothing on failure, so skipping the entry leaves the stack as
        // it was.
        if (!lua_stringtonumber(L_, text.c_str())) continue;
        break;
      case 's': lua_pushlstring(L_, text.data(), text.size()); break;
      default: continue;
    }
    lua_setfield(L_, -2, key.c_str());
  }
  lua_setglobal(L_, "vars");
}

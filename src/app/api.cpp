// The registry of script functions: the subsystems' binding tables in one order, the globals and
// the "demohost" module made from them; each function's name goes to the guard as it registers.

#include "app/api.h"

#include "script_bindings.h"

static ScriptBindings (*const kSubsystems[])() = {
    WindowBindings, RenderBindings, AudioBindings, ProfileBindings, TextBindings, TracksBindings,
    OscBindings, MidiBindings,
};

// Runs `each(entry)` for every entry of the chosen table of every subsystem.
template <typename Each>
static void EveryEntry(const luaL_Reg* ScriptBindings::*table, Each each)
{
    for (ScriptBindings (*subsystem)() : kSubsystems)
        for (const luaL_Reg* entry = subsystem().*table; entry && entry->name; entry++)
            each(*entry);
}

static int luaopen_demohost(lua_State* L)
{
    lua_newtable(L);
    EveryEntry(&ScriptBindings::module, [L](const luaL_Reg& entry) {
        lua_pushcfunction(L, entry.func);
        lua_setfield(L, -2, entry.name);
    });
    return 1;
}

void RegisterScriptApi(lua_State* L)
{
    EveryEntry(&ScriptBindings::globals, [L](const luaL_Reg& entry) {
        NameBinding(entry.func, entry.name);
        lua_register(L, entry.name, entry.func);
    });
    EveryEntry(&ScriptBindings::module,
               [](const luaL_Reg& entry) { NameBinding(entry.func, entry.name); });
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_demohost);
    lua_setfield(L, -2, "demohost");
    lua_pop(L, 2);
}

std::vector<const char*> ScriptGlobalNames()
{
    std::vector<const char*> names;
    EveryEntry(&ScriptBindings::globals, [&](const luaL_Reg& entry) { names.push_back(entry.name); });
    return names;
}

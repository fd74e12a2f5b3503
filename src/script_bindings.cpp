// The bindings' guard: the names of the guarded functions and their out-of-memory handlers.

#include "script_bindings.h"

#include <cstdio>

// Every global and module function once: 27 globals and the module's few dozen.
const int kNamedBindings = 128;
static struct {
    lua_CFunction functions[kNamedBindings];
    const char* names[kNamedBindings];
    int count = 0;
} bindings;

void NameBinding(lua_CFunction guarded, const char* name)
{
    for (int i = 0; i < bindings.count; i++)
        if (bindings.functions[i] == guarded)
            return;
    if (bindings.count == kNamedBindings)
        return;
    bindings.functions[bindings.count] = guarded;
    bindings.names[bindings.count++] = name;
}

static const char* NameOf(lua_CFunction guarded)
{
    for (int i = 0; i < bindings.count; i++)
        if (bindings.functions[i] == guarded)
            return bindings.names[i];
    return "?";
}

int GlobalOutOfMemory(lua_State* L, lua_CFunction guarded, int zeros)
{
    printf("Out of memory in %s\n", NameOf(guarded));
    lua_settop(L, 0);
    for (int i = 0; i < zeros; i++)
        lua_pushinteger(L, 0);
    return zeros;
}

int ModuleOutOfMemory(lua_State* L, lua_CFunction guarded)
{
    lua_settop(L, 0);
    return luaL_error(L, "out of memory in demohost.%s", NameOf(guarded));
}

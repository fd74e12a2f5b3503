// Script bindings of OSC: the module's osc, osc_messages and osc_send.

#include "osc/osc_port.h"
#include "script_bindings.h"

#include <cmath>

// nil and `reason`: two results.
static int PushFailure(lua_State* L, const std::string& reason)
{
    lua_pushnil(L);
    lua_pushlstring(L, reason.data(), reason.size());
    return 2;
}

// Argument `index` as a port: a whole number, else 0 (which no port is).
static int ArgPort(lua_State* L, int index)
{
    double port = luaL_checknumber(L, index);
    return port == std::floor(port) && port >= 0 && port <= 65535 ? static_cast<int>(port) : 0;
}

static int w_host_osc(lua_State* L)
{
    std::string error;
    if (!ListenOsc(ArgPort(L, 1), error))
        return PushFailure(L, error);
    lua_pushboolean(L, 1);
    return 1;
}

static void PushArgument(lua_State* L, const OscArgument& argument)
{
    switch (argument.kind) {
    case OscArgument::kNumber: lua_pushnumber(L, argument.number); break;
    case OscArgument::kString: lua_pushlstring(L, argument.text.data(), argument.text.size()); break;
    case OscArgument::kTrue: lua_pushboolean(L, 1); break;
    case OscArgument::kFalse: lua_pushboolean(L, 0); break;
    case OscArgument::kNil: lua_pushnil(L); break;
    }
}

// Each message an array of its address and arguments, with `n` their count, since a nil
// argument leaves a hole that the length operator does not see past.
static int w_host_osc_messages(lua_State* L)
{
    const std::vector<OscMessage>& messages = FrameOscMessages();
    lua_createtable(L, static_cast<int>(messages.size()), 0);
    for (size_t i = 0; i < messages.size(); i++) {
        const OscMessage& message = messages[i];
        int count = static_cast<int>(message.arguments.size()) + 1;
        lua_createtable(L, count, 1);
        lua_pushlstring(L, message.address.data(), message.address.size());
        lua_rawseti(L, -2, 1);
        for (int a = 1; a < count; a++) {
            PushArgument(L, message.arguments[a - 1]);
            lua_rawseti(L, -2, a + 1);
        }
        lua_pushinteger(L, count);
        lua_setfield(L, -2, "n");
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

// Whether argument `index` can be sent: a number, string, boolean or nil.
static bool Sendable(lua_State* L, int index)
{
    int type = lua_type(L, index);
    return type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TBOOLEAN || type == LUA_TNIL;
}

// Argument `index`, one that can be sent, as an OSC argument.
static OscArgument ArgOscArgument(lua_State* L, int index)
{
    OscArgument argument;
    size_t length = 0;
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        argument.kind = OscArgument::kNumber;
        argument.number = lua_tonumber(L, index);
        break;
    case LUA_TSTRING: {
        const char* text = lua_tolstring(L, index, &length);
        argument.kind = OscArgument::kString;
        argument.text.assign(text, length);
        break;
    }
    case LUA_TBOOLEAN:
        argument.kind = lua_toboolean(L, index) ? OscArgument::kTrue : OscArgument::kFalse;
        break;
    }
    return argument;
}

// Every argument is checked before anything is built: a script error skips C++ destructors.
static int w_host_osc_send(lua_State* L)
{
    const char* host = luaL_checkstring(L, 1);
    int port = ArgPort(L, 2);
    const char* address = luaL_checkstring(L, 3);
    for (int index = 4; index <= lua_gettop(L); index++) {
        if (!Sendable(L, index))
            luaL_argerror(L, index, lua_pushfstring(L, "a %s cannot be sent", luaL_typename(L, index)));
    }
    if (address[0] != '/')
        return PushFailure(L, "an OSC address starts with /");
    OscMessage message;
    message.address = address;
    for (int index = 4; index <= lua_gettop(L); index++)
        message.arguments.push_back(ArgOscArgument(L, index));
    std::string error;
    if (!SendOsc(host, port, message, error))
        return PushFailure(L, error);
    lua_pushboolean(L, 1);
    return 1;
}

static const luaL_Reg osc_module[] = {
    {"osc", GuardedModule<w_host_osc>},
    {"osc_messages", GuardedModule<w_host_osc_messages>},
    {"osc_send", GuardedModule<w_host_osc_send>},
    {nullptr, nullptr},
};

ScriptBindings OscBindings()
{
    return {nullptr, osc_module};
}

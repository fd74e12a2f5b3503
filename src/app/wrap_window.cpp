// Script bindings of the window and input: OpenWindow, GetKey, GetMouse, Quit, and the module's
// key, pressed, released, wheel, window, fullscreen and monitors.

#include "app/fullscreen.h"
#include "app/input.h"
#include "app/window.h"
#include "script_args.h"
#include "script_bindings.h"

// A title that is neither a string nor a number reaches OpenWindow as null, which it keeps as an
// empty title.
static int w_OpenWindow(lua_State* L)
{
    OpenWindow(ArgInt(L, 1), ArgInt(L, 2), lua_tostring(L, 3));
    return 0;
}

static int w_GetKey(lua_State* L)
{
    // Unlike host.key, the name is not checked here: GetKey is handed lua_tostring's result as it
    // is.
    lua_pushboolean(L, GetKey(lua_tostring(L, 1)));
    return 1;
}

static int w_GetMouse(lua_State* L)
{
    // Four results: x, y, left, right; in a window never shown x and y read 0, 0.
    MouseState mouse = GetMouse();
    lua_pushinteger(L, mouse.x);
    lua_pushinteger(L, mouse.y);
    lua_pushboolean(L, mouse.left);
    lua_pushboolean(L, mouse.right);
    return 4;
}

static int w_Quit(lua_State*)
{
    Quit();
    return 0;
}

// The key named by argument 1; an unknown name is an error that names it.
static NamedKey CheckKey(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    NamedKey key;
    // luaL_argerror raises a Lua error and does not return, so an unfound key is never handed
    // back.
    if (!FindNamedKey(name, key))
        luaL_argerror(L, 1, lua_pushfstring(L, "unknown key name '%s'", name));
    return key;
}

template <bool (*Read)(int)>
static int PushKey(lua_State* L)
{
    NamedKey key = CheckKey(L);
    // A key with a second side counts when either side passes Read: with key 5 and other_side 9,
    // true if Read(5) or Read(9); other_side below 0 means the key has only one side.
    lua_pushboolean(L, Read(key.key) || (key.other_side >= 0 && Read(key.other_side)));
    return 1;
}

static int w_host_key(lua_State* L)
{
    return PushKey<KeyHeld>(L);
}

static int w_host_pressed(lua_State* L)
{
    return PushKey<KeyWentDown>(L);
}

static int w_host_released(lua_State* L)
{
    return PushKey<KeyWentUp>(L);
}

static int w_host_wheel(lua_State* L)
{
    double x = 0, y = 0;
    // Both start at 0, so those are the results if WheelDelta leaves them untouched.
    WheelDelta(x, y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

static int w_host_window(lua_State* L)
{
    int width = 0, height = 0;
    // The size OpenWindow was last given, in the script's coordinates, not the screen's; 0, 0
    // before any OpenWindow.
    WindowSize(width, height);
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    return 2;
}

// A monitor's number must name one of host.monitors(): any other is an error naming it.
static int w_host_fullscreen(lua_State* L)
{
    // Argument 1 must be given, even as false; its truth turns full screen on or off, and monitor
    // 0 goes on when argument 2 is absent or nil.
    luaL_checkany(L, 1);
    int monitor = 0;
    if (!lua_isnoneornil(L, 2)) {
        lua_Number number = luaL_checknumber(L, 2);
        int count = static_cast<int>(Monitors().size());
        // With two monitors, 1 and 2 pass while 0, 3 and 1.5 are refused; NaN fails every
        // comparison and is refused too.
        if (!(number >= 1 && number <= count && number == static_cast<int>(number)))
            luaL_argerror(L, 2, lua_pushfstring(L, "no monitor %s (there %s %d)", lua_tostring(L, 2),
                                                count == 1 ? "is" : "are", count));
        monitor = static_cast<int>(number);
    }
    SetFullscreen(lua_toboolean(L, 1), monitor);
    return 0;
}

static void SetIntField(lua_State* L, const char* name, int value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

static int w_host_monitors(lua_State* L)
{
    std::vector<Monitor> monitors = Monitors();
    lua_createtable(L, static_cast<int>(monitors.size()), 0);
    for (size_t i = 0; i < monitors.size(); i++) {
        // Each monitor becomes a table of name, width, height, x and y, stored at list index i + 1
        // so the list starts at 1.
        lua_createtable(L, 0, 5);
        lua_pushlstring(L, monitors[i].name.data(), monitors[i].name.size());
        lua_setfield(L, -2, "name");
        SetIntField(L, "width", monitors[i].width);
        SetIntField(L, "height", monitors[i].height);
        SetIntField(L, "x", monitors[i].x);
        SetIntField(L, "y", monitors[i].y);
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

static const luaL_Reg window_globals[] = {
    {"OpenWindow", Guarded<w_OpenWindow>},
    {"GetKey", Guarded<w_GetKey>},
    {"GetMouse", Guarded<w_GetMouse>},
    {"Quit", Guarded<w_Quit>},
    {nullptr, nullptr},
};

static const luaL_Reg window_module[] = {
    {"key", GuardedModule<w_host_key>},
    {"pressed", GuardedModule<w_host_pressed>},
    {"released", GuardedModule<w_host_released>},
    {"wheel", GuardedModule<w_host_wheel>},
    {"window", GuardedModule<w_host_window>},
    {"fullscreen", GuardedModule<w_host_fullscreen>},
    {"monitors", GuardedModule<w_host_monitors>},
    {nullptr, nullptr},
};

ScriptBindings WindowBindings()
{
    // Both tables go to the caller: the first as plain globals, the second as the module's
    // functions.
    return {window_globals, window_module};
}

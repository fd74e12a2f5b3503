// Script bindings of MIDI in: the module's midi_inputs, midi, midi_events and control.

#include "midi/midi_in.h"
#include "script_bindings.h"

// Returns the names of the sources that answer now, as an array of strings in the order
// MidiSources lists them.
static int w_host_midi_inputs(lua_State* L)
{
    PushStringArray(L, MidiSources());
    return 1;
}

static int w_host_midi(lua_State* L)
{
    // No argument or nil gives an empty part, which every name holds, so the first source is
    // opened.
    std::string part = lua_isnoneornil(L, 1) ? "" : luaL_checkstring(L, 1);
    std::string name, error;
    if (!OpenMidi(part, name, error)) {
        lua_pushnil(L);
        lua_pushlstring(L, error.data(), error.size());
        return 2;
    }
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

static void PushEvent(lua_State* L, const MidiEvent& event)
{
    // Indexed by event.kind, so these names follow the order of MidiEvent::Kind.
    static const char* const kKinds[] = {"note", "control", "bend", "program"};
    lua_createtable(L, 0, 4);
    lua_pushstring(L, kKinds[event.kind]);
    lua_setfield(L, -2, "kind");
    lua_pushinteger(L, event.channel);
    lua_setfield(L, -2, "channel");
    lua_pushinteger(L, event.number);
    lua_setfield(L, -2, "number");
    lua_pushnumber(L, event.value);
    lua_setfield(L, -2, "value");
}

static int w_host_midi_events(lua_State* L)
{
    const std::vector<MidiEvent>& events = FrameMidiEvents();
    // One table per event of the current frame, at indices 1 upward.
    lua_createtable(L, static_cast<int>(events.size()), 0);
    for (size_t i = 0; i < events.size(); i++) {
        PushEvent(L, events[i]);
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

static int w_host_control(lua_State* L)
{
    int number = static_cast<int>(luaL_checkinteger(L, 1));
    int channel = static_cast<int>(luaL_optinteger(L, 2, 0));
    // An omitted channel is 0, meaning any channel; an explicit 0 or less is an error.
    if (channel < 1 && !lua_isnoneornil(L, 2))
        luaL_argerror(L, 2, "a channel is 1 to 16");
    double value = 0;
    // ControlValue fails both on out-of-range numbers and before a value came; these checks tell
    // them apart: control(7, 17) raises an error, control(7) before any control 7 came returns
    // nil.
    if (!ControlValue(number, channel, value)) {
        if (number < 0 || number > 127)
            luaL_argerror(L, 1, "a control is 0 to 127");
        if (channel > 16)
            luaL_argerror(L, 2, "a channel is 1 to 16");
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, value);
    return 1;
}

static const luaL_Reg midi_module[] = {
    {"midi_inputs", GuardedModule<w_host_midi_inputs>},
    {"midi", GuardedModule<w_host_midi>},
    {"midi_events", GuardedModule<w_host_midi_events>},
    {"control", GuardedModule<w_host_control>},
    {nullptr, nullptr},
};

ScriptBindings MidiBindings()
{
    return {nullptr, midi_module};
}

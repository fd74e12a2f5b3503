// Script bindings of the music functions: PlayMusic, PlayMusicWithSync, GetSpectrum, SetVolume,
// and the module's music, seek, pause, resume and stop, inputs and listen, and levels, onsets,
// tempo and tap.

#include "audio/heard.h"
#include "audio/music.h"
#include "profile/profiler.h"
#include "script_args.h"
#include "script_bindings.h"

// Pushes artist and title when there is a tag; returns the number of results.
static int PushTag(lua_State* L, const std::optional<Id3Tag>& tag)
{
    // With no tag the binding returns nothing, so the script's call yields no values; the strings
    // are pushed with their lengths, so bytes after an embedded zero are kept.
    if (!tag)
        return 0;
    lua_pushlstring(L, tag->artist.data(), tag->artist.size());
    lua_pushlstring(L, tag->title.data(), tag->title.size());
    return 2;
}

static int w_PlayMusic(lua_State* L)
{
    // An empty list of sync points is passed, so only the file name from the first argument is
    // used.
    return PushTag(L, PlayMusic(lua_tostring(L, 1), {}));
}

// Pairs of time and name; anything but a table gives no sync points.
static std::vector<SyncPoint> ReadSyncPoints(lua_State* L, int index)
{
    std::vector<SyncPoint> syncs;
    if (!lua_istable(L, index))
        return syncs;
    // The table's length sets how far the loop reads.
    int count = static_cast<int>(lua_objlen(L, index));
    // Entries are read in pairs, a time at the odd index and its name at the next one: {0,
    // "intro", 12.5, "drop"} gives two points, at 0 and at 12.5. With an odd length, the last time
    // gets a nil name.
    for (int i = 1; i <= count; i += 2) {
        SyncPoint sync{0, std::nullopt};
        lua_rawgeti(L, index, i);
        // A value that is not a number reads as 0.
        sync.time = lua_tonumber(L, -1);
        lua_rawgeti(L, index, i + 1);
        size_t length = 0;
        // A number also counts as a string here and is turned into its text; any other value
        // leaves the name empty.
        if (lua_isstring(L, -1)) {
            const char* name = lua_tolstring(L, -1, &length);
            sync.name.emplace(name, length);
        }
        // Both pushed entries are popped so that the stack is as it was on the next pass.
        lua_pop(L, 2);
        syncs.push_back(std::move(sync));
    }
    return syncs;
}

static int w_PlayMusicWithSync(lua_State* L)
{
    std::vector<SyncPoint> syncs = ReadSyncPoints(L, 2);
    return PushTag(L, PlayMusic(lua_tostring(L, 1), syncs));
}

static int w_GetSpectrum(lua_State* L)
{
    PROFILE_SCOPE("SpectrumAnalyze");
    const float* spectrum = HeardSpectrum();
    // The table is made with room for every bin; Lua indices start at 1, so bin i goes to i + 1.
    lua_createtable(L, kSpectrumSize, 0);
    for (int i = 0; i < kSpectrumSize; i++) {
        lua_pushnumber(L, spectrum[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

static int w_SetVolume(lua_State* L)
{
    SetVolume(ArgFloat(L, 1));
    return 0;
}

static int w_host_music(lua_State* L)
{
    double position = 0, length = 0;
    // Without a position, the script gets a single nil rather than two numbers.
    if (!MusicPosition(position, length)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, position);
    lua_pushnumber(L, length);
    return 2;
}

static int w_host_seek(lua_State* L)
{
    SeekMusic(luaL_checknumber(L, 1));
    return 0;
}

static int w_host_pause(lua_State*)
{
    PauseMusic(true);
    return 0;
}

static int w_host_resume(lua_State*)
{
    PauseMusic(false);
    return 0;
}

static int w_host_stop(lua_State*)
{
    StopMusic();
    return 0;
}

static int w_host_inputs(lua_State* L)
{
    int default_index = -1;
    PushStringArray(L, SoundInputNames(default_index));
    return 1;
}

// listen(false) stops; listen() or listen(name) opens an input.
static int w_host_listen(lua_State* L)
{
    // Only an explicit false stops listening; true goes on to luaL_checkstring, which raises an
    // argument error.
    if (lua_isboolean(L, 1) && !lua_toboolean(L, 1)) {
        StopListening();
        return 0;
    }
    // No argument, or nil, passes an empty part.
    std::string part = lua_isnoneornil(L, 1) ? "" : luaL_checkstring(L, 1);
    std::string name, error;
    // On failure the script gets nil and the error text, in the usual Lua style.
    if (!Listen(part, name, error)) {
        lua_pushnil(L);
        lua_pushlstring(L, error.data(), error.size());
        return 2;
    }
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

static int w_host_levels(lua_State* L)
{
    HeardLevels levels = HeardLevelsNow();
    // Four results in a fixed order: level, bass, mid, high.
    for (float value : {levels.level, levels.bass, levels.mid, levels.high})
        lua_pushnumber(L, value);
    return 4;
}

static int w_host_onsets(lua_State* L)
{
    HeardOnsets onsets = FrameOnsets();
    lua_pushinteger(L, onsets.count);
    lua_pushnumber(L, onsets.strength);
    return 2;
}

static int w_host_tempo(lua_State* L)
{
    HeardTempo tempo;
    // A single nil when there is no tempo to report.
    if (!HeardTempoNow(tempo)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, tempo.bpm);
    lua_pushnumber(L, tempo.phase);
    lua_pushnumber(L, tempo.confidence);
    return 3;
}

static int w_host_tap(lua_State*)
{
    TapTempo();
    return 0;
}

// The null pair at the end closes the list, as luaL_Reg arrays need.
static const luaL_Reg audio_globals[] = {
    {"PlayMusic", Guarded<w_PlayMusic>},
    {"PlayMusicWithSync", Guarded<w_PlayMusicWithSync>},
    {"GetSpectrum", Guarded<w_GetSpectrum>},
    {"SetVolume", Guarded<w_SetVolume>},
    {nullptr, nullptr},
};

static const luaL_Reg audio_module[] = {
    {"music", GuardedModule<w_host_music>},
    {"seek", GuardedModule<w_host_seek>},
    {"pause", GuardedModule<w_host_pause>},
    {"resume", GuardedModule<w_host_resume>},
    {"stop", GuardedModule<w_host_stop>},
    {"inputs", GuardedModule<w_host_inputs>},
    {"listen", GuardedModule<w_host_listen>},
    {"levels", GuardedModule<w_host_levels>},
    {"onsets", GuardedModule<w_host_onsets>},
    {"tempo", GuardedModule<w_host_tempo>},
    {"tap", GuardedModule<w_host_tap>},
    {nullptr, nullptr},
};

ScriptBindings AudioBindings()
{
    // The global functions and the module's functions are handed over together.
    return {audio_globals, audio_module};
}

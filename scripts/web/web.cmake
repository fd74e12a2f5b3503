# The browser's build, included by the top CMakeLists.txt under Emscripten: demohost as WebAssembly
# with WebGL through Emscripten's emulation of legacy GL, its window and input from Emscripten's
# GLFW 3, its sound from Emscripten's OpenAL, and the libraries of scripts/web/build-deps.sh from
# DEMOHOST_WEB_SYSROOT. One JavaScript file holds the program (the WebAssembly inside it); the
# page (scripts/web/page.html) and the packer make a demo of it.
set(DEMOHOST_WEB_SYSROOT "" CACHE PATH "Where scripts/web/build-deps.sh put the libraries")
set(sysroot ${DEMOHOST_WEB_SYSROOT})

# The engine: what the browser has of it. No capture, no live reload (its folder watch and the
# sync editor's socket), no SDL output, no demohost-profile's summary, FFTW replaced by pocketfft.
file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX
     "/src/(pack|capture|live)/|/src/platform/(win32_|posix_folder_watch|posix_socket|posix_sound_in|net_addresses)")
list(FILTER WEB_SOURCES EXCLUDE REGEX
     "/src/audio/(real_fft_fftw|audio_output_sdl)\\.cpp$|/src/app/[a-z_]*main\\.cpp$")
list(FILTER WEB_SOURCES EXCLUDE REGEX "/src/profile/profile_summary\\.cpp$")
# RtMidi without a system interface: a page lists no MIDI source.
list(APPEND WEB_SOURCES ${sysroot}/include/pocketfft/pocketfft.c ${sysroot}/include/rtmidi/RtMidi.cpp)

set(WEB_COMPILE_OPTIONS -O2 -DGL_GLEXT_PROTOTYPES -DDEMOHOST_COARSE_CLOCK -sUSE_GLFW=3)
set(WEB_LINK_OPTIONS
  -O2 -sUSE_GLFW=3 -sLEGACY_GL_EMULATION=1 -sGL_FFP_ONLY=0 -lopenal -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sSINGLE_FILE=1 -sGL_TESTING=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']")

add_library(engine STATIC ${WEB_SOURCES})
target_include_directories(engine PUBLIC src ${sysroot}/include ${sysroot}/include/lua5.1
                           ${sysroot}/include/rtmidi)
target_compile_options(engine PUBLIC ${WEB_COMPILE_OPTIONS})
target_link_libraries(engine PUBLIC
  ${sysroot}/lib/libsndfile.a ${sysroot}/lib/libvorbisenc.a ${sysroot}/lib/libvorbisfile.a
  ${sysroot}/lib/libvorbis.a ${sysroot}/lib/libFLAC.a ${sysroot}/lib/libopus.a
  ${sysroot}/lib/libogg.a ${sysroot}/lib/libmpg123.a ${sysroot}/lib/libmp3lame.a
  ${sysroot}/lib/liblua.a ${sysroot}/lib/libstb.a)

add_executable(demohost src/app/web_main.cpp)
target_link_libraries(demohost PRIVATE engine)
target_link_options(demohost PRIVATE ${WEB_LINK_OPTIONS})

# The unit tests that need no window nor sound device, as a program for Node, on the machine's
# files (NODERAWFS), with GoogleTest built from Debian's sources of it.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(web_unit_tests
  tests/tracks/tracks_test.cpp tests/profile/profiler_test.cpp tests/profile/report_test.cpp
  tests/audio/stream_control_test.cpp tests/audio/smooth_position_test.cpp
  tests/support/audio_files.cpp tests/support/fake_clock.cpp)
target_include_directories(web_unit_tests PRIVATE tests)
target_link_libraries(web_unit_tests PRIVATE engine gtest_main)
target_link_options(web_unit_tests PRIVATE -O2 -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1
                    -sEXIT_RUNTIME=1 -lopenal -sUSE_GLFW=3 -sLEGACY_GL_EMULATION=1)

# The packer and what it puts in a page: the page, its maker, the default font, the licences.
file(GLOB WEB_LICENCES ${sysroot}/licenses/*.txt)
file(COPY ${WEB_LICENCES} DESTINATION ${CMAKE_BINARY_DIR}/licenses)
configure_file(src/pack/web_page.html ${CMAKE_BINARY_DIR}/web_page.html COPYONLY)
configure_file(src/pack/web_page.mjs ${CMAKE_BINARY_DIR}/web_page.mjs COPYONLY)
set(PACK_SYSTEM web)
set(FONT_DIR ${CMAKE_SOURCE_DIR}/res/font)
configure_file(src/pack/demohost-pack ${CMAKE_BINARY_DIR}/demohost-pack @ONLY)

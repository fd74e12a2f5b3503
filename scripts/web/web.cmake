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
     "/src/(pack|capture|live)/|/src/platform/(win32_|posix_folder_watch|posix_socket|net_addresses)")
list(FILTER WEB_SOURCES EXCLUDE REGEX
     "/src/audio/(real_fft_fftw|audio_output_sdl)\\.cpp$|/src/app/[a-z_]*main\\.cpp$")
list(FILTER WEB_SOURCES EXCLUDE REGEX "/src/profile/profile_summary\\.cpp$")
list(APPEND WEB_SOURCES ${sysroot}/include/pocketfft/pocketfft.c)

set(WEB_COMPILE_OPTIONS -O2 -DGL_GLEXT_PROTOTYPES -sUSE_GLFW=3)
set(WEB_LINK_OPTIONS
  -O2 -sUSE_GLFW=3 -sLEGACY_GL_EMULATION=1 -sGL_FFP_ONLY=0 -lopenal -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sSINGLE_FILE=1 -sGL_TESTING=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']")

add_executable(demohost src/app/web_main.cpp ${WEB_SOURCES})
target_include_directories(demohost PRIVATE src ${sysroot}/include ${sysroot}/include/lua5.1)
target_compile_options(demohost PRIVATE ${WEB_COMPILE_OPTIONS})
target_link_options(demohost PRIVATE ${WEB_LINK_OPTIONS})
target_link_libraries(demohost PRIVATE
  ${sysroot}/lib/libsndfile.a ${sysroot}/lib/libvorbisenc.a ${sysroot}/lib/libvorbisfile.a
  ${sysroot}/lib/libvorbis.a ${sysroot}/lib/libFLAC.a ${sysroot}/lib/libopus.a
  ${sysroot}/lib/libogg.a ${sysroot}/lib/libmpg123.a ${sysroot}/lib/libmp3lame.a
  ${sysroot}/lib/liblua.a ${sysroot}/lib/libstb.a)

# The packer and what it puts in a page: the page, its maker, the default font, the licences.
file(GLOB WEB_LICENCES ${sysroot}/licenses/*.txt)
file(COPY ${WEB_LICENCES} DESTINATION ${CMAKE_BINARY_DIR}/licenses)
configure_file(src/pack/web_page.html ${CMAKE_BINARY_DIR}/web_page.html COPYONLY)
configure_file(src/pack/web_page.mjs ${CMAKE_BINARY_DIR}/web_page.mjs COPYONLY)
set(PACK_SYSTEM web)
set(FONT_DIR ${CMAKE_SOURCE_DIR}/res/font)
configure_file(src/pack/demohost-pack ${CMAKE_BINARY_DIR}/demohost-pack @ONLY)

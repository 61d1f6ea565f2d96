# The browser build: the same game compiled to WebAssembly with emscripten, drawing with WebGL 2 on a page of
# our own (web/). Bullet comes from Debian's source package, built for wasm by scripts/web into
# build/web-deps; nlohmann/json, GLM and stb are header libraries, read from the system's include folder.
# The native build never reads this file.

set(HEIST_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH "Where scripts/web put Bullet built for wasm")
set(HEIST_WEB_BULLET "${HEIST_WEB_DEPS}/bullet")
if(NOT EXISTS "${HEIST_WEB_BULLET}/include/bullet/btBulletDynamicsCommon.h")
  message(FATAL_ERROR "Bullet for WebAssembly is missing from ${HEIST_WEB_BULLET}: run bash scripts/web, which builds it")
endif()

# Header-only libraries from the system, each through a folder of its own: adding /usr/include itself would
# put glibc's headers in front of emscripten's C library.
set(HEIST_WEB_HEADERS "${CMAKE_BINARY_DIR}/system-headers")
foreach(lib nlohmann glm stb)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing: run bash scripts/setup")
  endif()
  if(NOT EXISTS "${HEIST_WEB_HEADERS}/${lib}")
    file(MAKE_DIRECTORY "${HEIST_WEB_HEADERS}")
    file(CREATE_LINK "/usr/include/${lib}" "${HEIST_WEB_HEADERS}/${lib}" SYMBOLIC)
  endif()
endforeach()

# C++ exceptions carry the game's errors (a bad scene file, a store that cannot write): WebAssembly's own.
set(HEIST_WEB_FLAGS -fwasm-exceptions)
# The desktop's store and sound keep SQLite and SDL fields that the browser's versions of them leave unused.
add_compile_options(${HEIST_WEB_FLAGS} -Wno-deprecated-experimental-coroutine -Wno-unused-private-field)
add_link_options(${HEIST_WEB_FLAGS})

# The platform, less what stands on SDL, SQLite or Dear ImGui: the browser_* files beside them are the
# browser's own window, sound, store and address opener (empty in the desktop build).
file(GLOB_RECURSE WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER WEB_PLATFORM_SOURCES EXCLUDE REGEX
     "/platform/(window/window|window/driver_leaks|tools/tools_panel|audio/audio|store/save_store|store/sqlite_memory)\\.cpp$")
set(GAME_DIRS flow player hands houses police view props services)
set(WEB_GAME_SOURCES)
foreach(dir ${GAME_DIRS})
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS src/${dir}/*.cpp)
  list(APPEND WEB_GAME_SOURCES ${dir_sources})
endforeach()
# The app's runner, options and autoplay, and the page's main and frames in place of the command line, its
# authoring commands and the desktop's frame sources: named one by one, so a new desktop command stays out.
set(WEB_APP_SOURCES)
foreach(f runner options option_table autoplay input_script state_dump recorder recording state_hash content_digest seconds_text
          browser_frames web_main)
  list(APPEND WEB_APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/${f}.cpp)
endforeach()

add_executable(heist ${WEB_PLATFORM_SOURCES} ${WEB_GAME_SOURCES} ${WEB_APP_SOURCES})
target_include_directories(heist PRIVATE src)
target_include_directories(heist SYSTEM PRIVATE "${HEIST_WEB_BULLET}/include/bullet" "${HEIST_WEB_HEADERS}"
                           "${HEIST_WEB_HEADERS}/stb")
target_link_directories(heist PRIVATE "${HEIST_WEB_BULLET}/lib")
target_link_libraries(heist PRIVATE BulletDynamics BulletCollision LinearMath)

# What the page loads: heist.js (the loader), heist.wasm, and heist.data holding the content folder and the
# font at the paths the game reads them from.
set(HEIST_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${HEIST_FONT})
  message(FATAL_ERROR "${HEIST_FONT} is missing: run bash scripts/setup (fonts-dejavu-core)")
endif()
target_link_options(heist PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_heist_state_json,_heist_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,lengthBytesUTF8,stringToUTF8
  "--preload-file=${CMAKE_SOURCE_DIR}/content@/content"
  "--preload-file=${HEIST_FONT}@${HEIST_FONT}"
  "--exclude-file=*.md")
set_target_properties(heist PROPERTIES SUFFIX ".js")

# The page itself: copied beside the program, so build/web is the whole site.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS web/*)
foreach(f ${WEB_PAGE_FILES})
  get_filename_component(n ${f} NAME)
  configure_file(${f} ${CMAKE_BINARY_DIR}/${n} COPYONLY)
endforeach()

# The browser edition inside the native build: where Emscripten is installed,
# the page is built by its own project (web/CMakeLists.txt, configured with
# Emscripten's toolchain) into build/web/herd.html and installed with the
# programs. Without Emscripten the native build goes on without it, unless
# HERD_REQUIRE_WEB asks for it.
option(HERD_WITH_WEB "Build the browser edition where Emscripten is found" ON)
option(HERD_REQUIRE_WEB "Fail to configure when Emscripten is missing (the browser edition and its tests)" OFF)
set(HERD_WEB OFF)
if(HERD_WITH_WEB AND NOT HERD_SANITIZE AND NOT HERD_FUZZ)
  find_program(HERD_EMCC emcc)
  if(HERD_EMCC)
    get_filename_component(herd_emcc_real ${HERD_EMCC} REALPATH)
    get_filename_component(herd_emcc_dir ${herd_emcc_real} DIRECTORY)
    find_file(HERD_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
              PATHS ${herd_emcc_dir}/cmake/Modules/Platform /usr/share/emscripten/cmake/Modules/Platform
              NO_DEFAULT_PATH)
  endif()
  if(HERD_EMCC AND HERD_EMSCRIPTEN_TOOLCHAIN)
    set(HERD_WEB ON)
  endif()
endif()
if(HERD_REQUIRE_WEB AND NOT HERD_WEB)
  message(FATAL_ERROR "The browser edition needs Emscripten (Debian package emscripten)")
endif()

if(HERD_WEB)
  include(ExternalProject)
  set(HERD_PAGE ${PROJECT_BINARY_DIR}/web/herd.html)
  ExternalProject_Add(herd_web
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/web
    BINARY_DIR ${PROJECT_BINARY_DIR}/web-wasm
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${HERD_EMSCRIPTEN_TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
               -DHERD_PAGE_OUTPUT=${HERD_PAGE} -DHERD_WEB_TESTS=${BUILD_TESTING}
               -DHERD_WEB_WARNINGS_AS_ERRORS=${CMAKE_COMPILE_WARNING_AS_ERROR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${HERD_PAGE})
  install(FILES ${HERD_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/herd/web)
  install(FILES ${PROJECT_SOURCE_DIR}/web/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME herd)
  message(STATUS "Browser edition: ${HERD_PAGE}")
elseif(HERD_WITH_WEB)
  message(STATUS "Browser edition left out: Emscripten not found")
endif()

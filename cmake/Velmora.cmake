# Compiler settings shared by every target of the game.
add_library(velmora_options INTERFACE)
target_include_directories(velmora_options INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
target_compile_options(velmora_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                  -Wno-missing-field-initializers)
if(VELMORA_WERROR)
  target_compile_options(velmora_options INTERFACE -Werror)
endif()
if(VELMORA_FUZZ)
  # Coverage for the fuzzers everywhere; the fuzz executables add the libFuzzer driver.
  target_compile_options(velmora_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                    -fno-omit-frame-pointer)
  target_link_options(velmora_options INTERFACE -fsanitize=address,undefined)
elseif(VELMORA_SANITIZE)
  # The library's own checks too: an index past a container's end fails at once.
  target_compile_options(velmora_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined -D_GLIBCXX_ASSERTIONS)
  target_link_options(velmora_options INTERFACE -fsanitize=address,undefined)
endif()

# velmora_library(NAME SOURCES... [LIBS libs...])
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC velmora_options ${ARG_LIBS})
endfunction()

# velmora_test(NAME SOURCES... [LIBS libs...]): a GoogleTest executable, always headless (see
# tests/headless.cpp), run by CTest.
function(velmora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/headless.cpp")
  target_link_libraries(${name} PRIVATE velmora_options ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VELMORA_ASSET_DIR="${VELMORA_ASSET_DIR}"
                                             VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(TARGET velmora_assets)
    add_dependencies(${name} velmora_assets)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

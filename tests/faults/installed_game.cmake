# Installs the game into a fresh prefix, then runs the installed program headless from an
# unrelated folder: it must find its assets beside it, play its start-up and end cleanly
# when the desktop asks it to (SIGTERM becomes a quit event).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DTIMEOUT=... -P installed_game.cmake
foreach(var BUILD_DIR WORK_DIR TIMEOUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
find_program(TIMEOUT_PROGRAM timeout REQUIRED)

# Runs the installed program headless from the unrelated folder until the desktop asks it to
# end: its exit status in `ran`, what it said in `errors`.
macro(run_installed)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
              "XDG_DATA_HOME=${elsewhere}/data" "HOME=${elsewhere}"
              "${TIMEOUT_PROGRAM}" --preserve-status -s TERM ${TIMEOUT} "${prefix}/bin/velmora"
    WORKING_DIRECTORY "${elsewhere}"
    RESULT_VARIABLE ran ERROR_VARIABLE errors)
endmacro()

set(prefix "${WORK_DIR}/prefix")
set(elsewhere "${WORK_DIR}/elsewhere")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${elsewhere}/data")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

foreach(file bin/velmora share/applications/velmora.desktop share/icons/hicolor/128x128/apps/velmora.png
             share/velmora/assets/splashscreen.jpg share/velmora/assets/titlepage.jpg
             share/velmora/assets/chime.wav share/velmora/assets/spacesprites/martian@2x.png)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(file share/velmora/assets/CMakeFiles share/velmora/assets/cmake_install.cmake)
  if(EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "build files installed: ${file}")
  endif()
endforeach()

# The settings land in the data folder we give it, so they prove start-up ran. In a
# sanitizer build the window loads the system's GL driver, which keeps a few allocations
# for good; the game's own leaks are the headless tests' business.
run_installed()
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the installed game ended with ${ran}: ${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "the installed game complained: ${errors}")
endif()
file(GLOB_RECURSE settings "${elsewhere}/data/*/settings.json")
if(NOT settings)
  message(FATAL_ERROR "the installed game wrote no settings: start-up did not run")
endif()

# With the splash's picture cut short there is nothing to show: the game names the file in one
# line and ends with a failure.
find_program(TRUNCATE_PROGRAM truncate REQUIRED)
set(splash "share/velmora/assets/splashscreen@2x.jpg")
execute_process(COMMAND "${TRUNCATE_PROGRAM}" -s 2000 "${prefix}/${splash}" RESULT_VARIABLE cut)
if(NOT cut EQUAL 0)
  message(FATAL_ERROR "cannot cut ${splash} short")
endif()
run_installed()
if(ran EQUAL 0)
  message(FATAL_ERROR "the game started without its splash picture")
endif()
string(REGEX MATCHALL "\n" lines "${errors}")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT errors MATCHES "/${splash}: ")
  message(FATAL_ERROR "the cut splash picture was not named in one line: ${errors}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

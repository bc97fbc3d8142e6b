# The game's program answers what it is and refuses what it does not take, before any window
# opens: each case runs it and checks its status and what it printed.
#   cmake -DGAME=... -DVERSION=... -DWORK_DIR=... -P program_answers.cmake
foreach(var GAME VERSION WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
find_program(TIMEOUT_PROGRAM timeout REQUIRED)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(failures "")
# check(STATUS OUT ERR ARGS...): OUT and ERR are regular expressions the two streams match
# whole ("" for nothing printed).
# The run is headless unless DISPLAY is the first of them: then it has no display at all, and
# asks for none.
function(check status out err)
  set(video SDL_VIDEODRIVER=offscreen)
  if(ARGV3 STREQUAL "DISPLAY")
    set(video --unset=SDL_VIDEODRIVER --unset=DISPLAY --unset=WAYLAND_DISPLAY)
    list(REMOVE_AT ARGN 0)
  endif()
  # A game that starts instead of answering is ended after a while and fails here.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${video} SDL_AUDIODRIVER=dummy
            "HOME=${WORK_DIR}" "XDG_DATA_HOME=${WORK_DIR}" "${TIMEOUT_PROGRAM}" -s KILL 10 "${GAME}" ${ARGN}
    RESULT_VARIABLE ran OUTPUT_VARIABLE printed ERROR_VARIABLE complained)
  if(NOT ran STREQUAL "${status}" OR NOT printed MATCHES "^${out}$" OR NOT complained MATCHES "^${err}$")
    set(failures "${failures}\nvelmora ${ARGN}: exit ${ran}, printed [${printed}], complained [${complained}]"
        PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE "." "\\." version "${VERSION}")
check(0 "velmora ${version}\n" "" --version)
check(0 "Usage: velmora .*--help.*--version.*\n" "" --help)
check(0 "Usage: velmora .*\n" "" --help --version)
check(0 "velmora ${version}\n" "" --version --help)
check(2 "" "velmora: unknown argument '--no-such-option'\n.*" --help --no-such-option)
check(2 "" "velmora: unknown argument '--bogus'\n.*" --version --bogus)
check(2 "" "velmora: unknown argument '--no-such-option'\nTry 'velmora --help'\\.\n" --no-such-option)
check(2 "" "velmora: unknown argument '-h'\n.*" -h)
check(2 "" "velmora: unknown argument 'puzzle1'\n.*" puzzle1)
# Without a display the game says so and ends, where SDL would show it nowhere for ever; the
# window system's own libraries may complain first.
check(1 "" "(.*\n)?velmora: no display can be opened[^\n]*\n" DISPLAY)
check(0 "Usage: velmora .*\n" "" DISPLAY --help)
check(0 "velmora ${version}\n" "" DISPLAY --version)

file(GLOB_RECURSE written "${WORK_DIR}/*")
if(written)
  set(failures "${failures}\nthe game started and wrote ${written}")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

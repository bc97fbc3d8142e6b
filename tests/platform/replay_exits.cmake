# The replay tool's exit status tells what happened: each case runs the tool and checks its
# status, its message and the files it leaves.
#   cmake -DREPLAY=... -DWORK_DIR=... -P replay_exits.cmake
foreach(var REPLAY WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
find_program(TIMEOUT_PROGRAM timeout REQUIRED)
find_program(SH_PROGRAM sh REQUIRED)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/a-folder" "${WORK_DIR}/prefs")
file(WRITE "${WORK_DIR}/shots.txt" "wait 1\nscreenshot ${WORK_DIR}/shot.png\ndump ${WORK_DIR}/tree.json\n")

set(failures "")
# run_case(NAME STATUS MESSAGE SHELL_COMMAND): runs the command with sh, the tool as "$0";
# MESSAGE is a regular expression its standard error must match ("" for any).
function(run_case name status pattern command)
  # A bounded run: a tool that reads on or waits fails here instead of taking the machine.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
            "${TIMEOUT_PROGRAM}" -s KILL 30 "${SH_PROGRAM}" -c "${command}" "${REPLAY}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE ran ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT ran STREQUAL "${status}")
    set(failures "${failures}\n${name}: exit ${ran}, not ${status}: ${errors}" PARENT_SCOPE)
  elseif(NOT errors MATCHES "${pattern}")
    set(failures "${failures}\n${name}: the message does not say why: ${errors}" PARENT_SCOPE)
  endif()
endfunction()

run_case(script-is-a-folder 2 "a-folder is a folder" [["$0" --prefs prefs --script a-folder]])
# A pipe no one writes to: opening it would wait for a writer.
execute_process(COMMAND mkfifo "${WORK_DIR}/a-pipe" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "mkfifo failed: ${made}")
endif()
run_case(script-is-a-pipe 2 "a-pipe is not a plain file" [["$0" --prefs prefs --script a-pipe]])
run_case(script-is-a-device 2 "/dev/zero is not a plain file" [["$0" --prefs prefs --script /dev/zero]])
run_case(endless-script 2 "bytes" [["$0" --prefs prefs < /dev/zero]])
# Not one byte fits, as on a full disk; the signal of the limit is ignored so that the writes
# report it.
run_case(full-disk 1 "cannot write .*shot.png.*cannot write .*tree.json"
         [[trap '' XFSZ; ulimit -f 0; exec "$0" --prefs prefs --script shots.txt]])
foreach(left shot.png tree.json)
  if(EXISTS "${WORK_DIR}/${left}")
    set(failures "${failures}\nfull-disk: a part of ${left} was left")
  endif()
endforeach()
run_case(written 0 "" [["$0" --prefs prefs --script shots.txt]])
foreach(made shot.png tree.json)
  if(NOT EXISTS "${WORK_DIR}/${made}")
    set(failures "${failures}\nwritten: no ${made}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

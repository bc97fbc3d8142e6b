# The long monkey program answers and refuses its arguments before any run, runs at the window
# it is given, and takes its settings folder away when it is stopped by hand.
#   cmake -DMONKEY=... -DWORK_DIR=... -P monkey_answers.cmake
foreach(var MONKEY WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
find_program(TIMEOUT_PROGRAM timeout REQUIRED)
find_program(SH_PROGRAM sh REQUIRED)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/tmp")

set(failures "")
# check(NAME STATUS OUT ERR SHELL_COMMAND): runs the command with sh, the monkey as "$0", its
# temporary folder our own; OUT and ERR are regular expressions its two streams must match.
function(check name status out err command)
  # A run that starts instead of answering is ended after a while and fails here.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${WORK_DIR}/tmp" "${TIMEOUT_PROGRAM}" -s KILL 60
            "${SH_PROGRAM}" -c "${command}" "${MONKEY}"
    RESULT_VARIABLE ran OUTPUT_VARIABLE printed ERROR_VARIABLE complained)
  if(NOT ran STREQUAL "${status}" OR NOT printed MATCHES "${out}" OR NOT complained MATCHES "${err}")
    set(failures "${failures}\n${name}: exit ${ran}, printed [${printed}], complained [${complained}]"
        PARENT_SCOPE)
  endif()
  file(GLOB left "${WORK_DIR}/tmp/*")
  if(left)
    set(failures "${failures}\n${name}: left ${left}" PARENT_SCOPE)
    file(REMOVE_RECURSE ${left})
  endif()
endfunction()

check(help 0 "^usage: velmora-monkey .*--window WxH" "^$" [["$0" --help]])
check(lone-value 2 "^$" "--events needs a value" [["$0" --events]])
check(unknown 2 "^$" "unknown argument '--bogus'" [["$0" --seed 3 --bogus]])
foreach(bad "--window 960" "--window 0x640" "--window 960x640x2" "--seed -1" "--seed 12ab" "--events 0")
  check("${bad}" 2 "^$" "does not take" "\"$0\" ${bad}")
endforeach()
check(window 0 "^seed 5, 40 events, window 480x320\n.*events 40," "^$" [["$0" --seed 5 --events 40 --window 480x320]])
# Stopped by hand a while into a long run: it reports, takes its folder away and says why it ended.
check(stopped 143 "stopped by signal 15 after [0-9]+ of 100000000 events" "^$"
      [["$0" --seed 9 --events 100000000 & pid=$!; sleep 3; kill -TERM $pid; wait $pid]])

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

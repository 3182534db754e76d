# Runs the program built from docs/game-library.md: with RUN=plays on MAP it
# has to end well and print the map's sizes, then anim 0's block at ticks 30,
# 60, 90 and 120; with RUN=refuses, on a file that is not there, it has to
# end with 1 and say why.
if(RUN STREQUAL "plays")
  execute_process(COMMAND ${EXAMPLE} ${MAP} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  set(want_rc 0)
  set(want_out "^[1-9][0-9]* x [1-9][0-9]* cells of [1-9][0-9]* x [1-9][0-9]*, depth (8|15|16|24|32), by [^\n]*\n")
  foreach(tick 30 60 90 120)
    string(APPEND want_out "tick ${tick}: anim 0 shows block [0-9]+\n")
  endforeach()
  string(APPEND want_out "$")
  set(want_err "^$")
elseif(RUN STREQUAL "refuses")
  set(missing "${MAP}.not-there")
  execute_process(COMMAND ${EXAMPLE} ${missing} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  set(want_rc 1)
  set(want_out "^$")
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" missing_pattern "${missing}")
  set(want_err "^cannot load the level: ${missing_pattern}: cannot be opened\n$")
else()
  message(FATAL_ERROR "RUN is plays or refuses, not '${RUN}'")
endif()

if(NOT rc STREQUAL want_rc OR NOT out MATCHES "${want_out}" OR NOT err MATCHES "${want_err}")
  message(FATAL_ERROR "${EXAMPLE} ended with ${rc} (${want_rc} wanted)\n"
                      "printed:\n${out}\nwanted to match:\n${want_out}\n"
                      "on stderr:\n${err}\nwanted to match:\n${want_err}")
endif()
